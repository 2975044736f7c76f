// The session package: what a lap and a run put into it, how entries combine, and the bytes of
// the package body.

#include "model/foundation/JyxDataStream.h"
#include "model/foundation/JyxExportableObject.h"
#include "model/storage/MemoryStore.h"
#include "model/foundation/TimeConstants.h"

#include <gtest/gtest.h>

#include <QBuffer>

using RunRef = JyxReference<::Run>;

namespace {

// Stands in for a stored record: writes its kind and id as two 32-bit integers.
class Record : public JyxExportableObject
{
public:
    Record(int type, int id)
        : m_type(type)
        , m_id(id)
    {
    }
    // Eight bytes per record, the kind first. The explicit qint32 fixes the width, so the output
    // can be compared with the bytes that expectedBody() writes.
    void writeToStream(JyxDataStream& stream) override { stream << qint32(m_type) << qint32(m_id); }

private:
    int m_type;
    int m_id;
};

// Returns the bytes of the package body alone, written into an array in memory.
QByteArray body(ExportablePackage const& package)
{
    QByteArray bytes;
    JyxDataStream stream(&bytes, QIODevice::WriteOnly);
    JyxExportableObject::exportPackageToStream(package, stream);
    return bytes;
}

// The body written by hand: per section a count, then (kind, id) per record.
QByteArray expectedBody(QList<QList<QPair<int, int>>> const& sections)
{
    QByteArray bytes;
    // A plain QDataStream writes integers in big-endian order by default, so a count of 1 becomes
    // the bytes 0, 0, 0, 1. The comparisons rely on the package stream using the same order.
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    for (QList<QPair<int, int>> const& section : sections) {
        // The count is written for an empty section too, as four zero bytes.
        stream << qint32(section.size());
        for (QPair<int, int> const& record : section)
            stream << qint32(record.first) << qint32(record.second);
    }
    return bytes;
}

// The same keys with Record objects, so that the body can be written without a store.
ExportablePackage asRecords(ExportablePackage const& package)
{
    ExportablePackage records;
    // The kinds are numbered 0 to 6 without gaps, which lets the loop cast the number. An eighth
    // kind would be left out of the copy until this bound is raised.
    for (int type = 0; type < 7; ++type) {
        auto const kind = ExportablePackage::Type(type);
        for (int id : package.getExportables(kind).keys())
            records.addExportable(id, JyxReference<JyxExportableObject>(new Record(type, id)), kind);
    }
    return records;
}

TEST(ExportPackage, AnEmptyPackageIsSevenZeroCounts)
{
    // Seven counts of four bytes each make 28 bytes.
    EXPECT_EQ(QByteArray(28, '\0'), body(ExportablePackage()));
}

TEST(ExportPackage, SectionsInDependencyOrderAndRecordsByAscendingId)
{
    ExportablePackage package;
    auto add = [&](int type, int id) {
        package.addExportable(
            id, JyxReference<JyxExportableObject>(new Record(type, id)), ExportablePackage::Type(type));
    };
    // Entries are added with the last section first and with higher ids before lower ones, so
    // neither order in the expected body can come from the order of adding.
    add(ExportablePackage::LAP, 9);
    add(ExportablePackage::LAP, 3);
    add(ExportablePackage::TRACK_LAYOUT, 2);
    add(ExportablePackage::CHANNEL, 40);
    add(ExportablePackage::CHANNEL, 4);
    add(ExportablePackage::RUN, 1);
    // The sections do not follow the kind numbers: the order is 0, 1, 2, 3, 6, 4, 5. Layouts (6)
    // are written before the run (4) and the laps (5), so a reader meets a layout before the run
    // that refers to it.
    EXPECT_EQ(expectedBody({{{0, 4}, {0, 40}}, {}, {}, {}, {{6, 2}}, {{4, 1}}, {{5, 3}, {5, 9}}}), body(package));
}

TEST(ExportPackage, TheFirstEntryUnderAKeyStays)
{
    // Both records have the same content, so only comparing the handles tells which of them was
    // kept.
    JyxReference<JyxExportableObject> const first(new Record(0, 1));
    JyxReference<JyxExportableObject> const second(new Record(0, 1));
    ExportablePackage package;
    package.addExportable(1, first, ExportablePackage::CHANNEL);
    package.addExportable(1, second, ExportablePackage::CHANNEL);
    package.addExportable(2, JyxReference<JyxExportableObject>(), ExportablePackage::CHANNEL);
    EXPECT_EQ(first, package.getExportable(1, ExportablePackage::CHANNEL));
    // Three calls leave one entry: the second has a key that is already taken and the third has a
    // null object.
    EXPECT_EQ(1, package.count(ExportablePackage::CHANNEL));
    EXPECT_EQ(0, package.count(ExportablePackage::DRIVER));

    ExportablePackage other;
    other.addExportable(1, second, ExportablePackage::CHANNEL);
    other.addExportable(5, second, ExportablePackage::LAP);
    package += other;
    // Merging follows the same rule as adding: the entry already in the package wins, and only
    // keys that are new to it, such as lap 5, are taken over.
    EXPECT_EQ(first, package.getExportable(1, ExportablePackage::CHANNEL));
    EXPECT_EQ(second, package.getExportable(5, ExportablePackage::LAP));
}

// A null object makes no kind entry; one id under two kinds is two entries; merging a package
// into itself (the same object, aliased) changes nothing.
TEST(ExportPackage, NullsKindsAndSelfMerge)
{
    ExportablePackage package;
    package.addExportable(7, JyxReference<JyxExportableObject>(), ExportablePackage::DRIVER);
    EXPECT_EQ(0, package.count(ExportablePackage::DRIVER));
    // Asking for a kind that has no entries gives an empty result, and the body written next shows
    // that asking did not change the package.
    EXPECT_TRUE(package.getExportables(ExportablePackage::DRIVER).isEmpty());
    EXPECT_EQ(QByteArray(28, '\0'), body(package));

    JyxReference<JyxExportableObject> const channel(new Record(0, 7));
    JyxReference<JyxExportableObject> const lap(new Record(5, 7));
    package.addExportable(7, channel, ExportablePackage::CHANNEL);
    package.addExportable(7, lap, ExportablePackage::LAP);
    EXPECT_EQ(channel, package.getExportable(7, ExportablePackage::CHANNEL));
    EXPECT_EQ(lap, package.getExportable(7, ExportablePackage::LAP));

    // Comparing the bytes covers every section at once; the counts below name the kind if
    // something was doubled.
    QByteArray const before = body(package);
    package += package;
    EXPECT_EQ(before, body(package));
    EXPECT_EQ(1, package.count(ExportablePackage::CHANNEL));
    EXPECT_EQ(1, package.count(ExportablePackage::LAP));
}

class RunPackages : public ::testing::Test
{
protected:
    JyxReference<MemoryStore> store{new MemoryStore};
};

TEST_F(RunPackages, TwoLapsShareTheirRunAndLibraryEntities)
{
    JyxReference<Track> const track = store->newTrack();
    JyxReference<TrackLayout> const layout = track->newTrackLayout();
    RunRef const run = store->newRun();
    // The run is given only the layout. The track expected in the package is found through the
    // layout it belongs to.
    run->setTrackLayout(layout);
    run->setDriver(store->newDriver());
    run->setVehicle(store->newVehicle());
    JyxReference<Channel> const rpm = store->createChannel(Channel::TYPE_RPM);
    JyxReference<Channel> const speed = store->createChannel(Channel::TYPE_SPEED);
    store->createChannel(Channel::TYPE_GEAR); // not recorded by the run
    run->newData(rpm, false)->setRawValues({{0, 1000.0}, {TD_ONE_SECOND, 2000.0}});
    run->newData(speed, false)->setRawValues({{0, 10.0}, {TD_ONE_SECOND, 20.0}});
    LapList const laps = run->newLaps(3);
    for (JyxReference<Lap> const& lap : laps)
        lap->setSplitTimes({TD_ONE_SECOND});
    laps.at(2)->setHidden(true);

    // The laps are merged in the order 2, 0 but expected by rising id. Lap 1 is not asked for, so
    // it must be missing even though its run is in the package.
    ExportablePackage package = laps.at(2)->getExportablePackage();
    package += laps.at(0)->getExportablePackage();
    // One list per section in the order of the body. Both laps bring the same run, channels,
    // driver, vehicle, track and layout, and each of these appears once.
    QList<QList<QPair<int, int>>> const expected = {
        {{0, rpm->getId()}, {0, speed->getId()}},
        {{1, run->getDriver()->getId()}},
        {{2, run->getVehicle()->getId()}},
        {{3, track->getId()}},
        {{6, layout->getId()}},
        {{4, run->getId()}},
        {{5, laps.at(0)->getId()}, {5, laps.at(2)->getId()}},
    };
    // asRecords() replaces the real entities with records of the same kind and id, so the
    // comparison covers which entries exist and their order, not how an entity writes itself.
    EXPECT_EQ(expectedBody(expected), body(asRecords(package)));
    // The package holds the run object itself and not a copy.
    EXPECT_EQ(JyxReference<JyxExportableObject>(run), package.getExportable(run->getId(), ExportablePackage::RUN));

    // The run's package holds every lap, hidden ones included.
    EXPECT_EQ(3, run->getExportablePackage().count(ExportablePackage::LAP));
}

TEST_F(RunPackages, MissingLibraryEntitiesLeaveTheirSectionsEmpty)
{
    RunRef const run = store->newRun();
    JyxReference<Channel> const rpm = store->createChannel(Channel::TYPE_RPM);
    run->newData(rpm, false)->setRawValues({{0, 1000.0}, {TD_ONE_SECOND, 2000.0}});
    EXPECT_EQ(0, run->getExportablePackage().count(ExportablePackage::RUN)); // no laps, no run record

    JyxReference<Lap> const lap = run->newLaps(1).first();
    // The package is requested again after the lap was added. With one lap the run record appears,
    // while driver, vehicle, track and layout stay empty sections with a count of zero.
    ExportablePackage const package = run->getExportablePackage();
    EXPECT_EQ(expectedBody({{{0, rpm->getId()}}, {}, {}, {}, {}, {{4, run->getId()}}, {{5, lap->getId()}}}),
        body(asRecords(package)));
}

} // namespace
