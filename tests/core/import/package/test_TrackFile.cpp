// Track files (".otrack"): written for one layout and read back into scratch stores.

#include "support_PackageFixture.h"

#include "model/foundation/Exception.h"
#include "store/engine/SqliteStore.h"

#include <QBuffer>
#include <QtEndian>

using namespace pellwick::test;

namespace {

// Writes one layout with its track to bytes and reads such bytes back, checking that the fields
// survive, that a missing country is filled in and that damaged files are refused. The source
// store holds the session to export. Reading through the helper passes no store and gets one from
// the parser, which keeps the result apart from the exported objects. Tests that must show that
// nothing was added call the parser directly with source instead and compare its track count
// before and after.
class TrackFile : public PackageTest
{
protected:
    void SetUp() override
    {
        PackageTest::SetUp();
        source.store = SqliteStore::getStore(true);
    }

    // Also accepts a null layout, which gives a file with a header and two empty sections; the
    // damage tests patch such a file.
    static QByteArray exportLayout(JyxReference<TrackLayout> const& layout)
    {
        QByteArray bytes;
        JyxDataStream stream(&bytes, QIODevice::WriteOnly);
        JyxParser::exportOTrackFile(layout, stream);
        return bytes;
    }
    static ClosingStore read(QByteArray const& bytes, QString const& country = QString())
    {
        JyxDataStream stream(bytes);
        try {
            return ClosingStore(JyxParser::parseOTrackFile(stream, JyxReference<Store>(), country));
        } catch (Exception const& e) {
            // Printed here because a test that does not expect the exception would otherwise fail
            // without the parser's message.
            std::cerr << "track file not read: " << e.getMessage().toStdString() << "\n";
            // A bare throw passes on the same object with its own type, so callers can still
            // expect DataException or WrongFileVersionException.
            throw;
        }
    }

    ClosingStore source;
};

TEST_F(TrackFile, LayoutRoundTripsWithItsTrack)
{
    Session const session = buildSession(source.store);
    // Qualified because the variable read is already in scope in its own initializer and hides the
    // helper of that name.
    ClosingStore const read = TrackFile::read(exportLayout(session.layout), QStringLiteral("DE"));

    QList<JyxReference<Track>> const tracks = read->getTracks();
    ASSERT_EQ(tracks.size(), 1);
    JyxReference<Track> const track = tracks.first();
    EXPECT_FALSE(track->isOfficial());
    EXPECT_EQ(track->getName(), session.track->getName());
    EXPECT_EQ(track->getLocation().latitude, session.track->getLocation().latitude);
    EXPECT_EQ(track->getLocation().longitude, session.track->getLocation().longitude);
    // A country of its own is kept; the caller's country fills only a missing one.
    EXPECT_EQ(track->getCountry(), QLocale::Switzerland);

    QList<JyxReference<TrackLayout>> const layouts = track->getLayouts();
    ASSERT_EQ(layouts.size(), 1);
    EXPECT_EQ(record(layouts.first(), 8), record(session.layout, 8));
}

TEST_F(TrackFile, CallersCountryFillsAMissingOne)
{
    Session const session = buildSession(source.store);
    // Cleared after the session is built, since buildSession gives the track a country that would
    // win over the caller's.
    session.track->setCountry(QLocale::AnyCountry);
    QByteArray const bytes = exportLayout(session.layout);
    struct Case
    {
        QString code;
        QLocale::Country country;
    };
    // Only the upper-case code is recognised: "de" leaves the country unset, just as an empty code
    // does.
    for (Case const& c : {Case{"DE", QLocale::Germany}, Case{"", QLocale::AnyCountry}, Case{"de", QLocale::AnyCountry}}) {
        ClosingStore const read = TrackFile::read(bytes, c.code);
        ASSERT_EQ(read->getTracks().size(), 1);
        EXPECT_EQ(read->getTracks().first()->getCountry(), c.country) << c.code.toStdString();
    }
}

TEST_F(TrackFile, Version22CarriesItsLayoutInTheTrack)
{
    QFile file(fixture("track_v22.otrack"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ClosingStore const read = TrackFile::read(file.readAll(), QStringLiteral("DE"));
    QList<JyxReference<Track>> const tracks = read->getTracks();
    ASSERT_EQ(tracks.size(), 1);
    EXPECT_EQ(tracks.first()->getName(), QStringLiteral("Old Ring"));
    EXPECT_EQ(tracks.first()->getCountry(), QLocale::Germany);
    EXPECT_EQ(tracks.first()->getLocation().latitude, 50.0);
    // Checked with ASSERT because first() must not be called on an empty list.
    ASSERT_EQ(tracks.first()->getLayouts().size(), 1);
    EXPECT_EQ(tracks.first()->getLayouts().first()->getSplitPoints().size(), 2);
}

// The current version, written by hand field by field (tests/data/package/make_packages.py):
// loading gives every field, and saving the loaded layout gives the same bytes.
TEST_F(TrackFile, Version39ReadsEveryFieldAndWritesTheSameBytes)
{
    QFile file(fixture("track_v39.otrack"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray const bytes = file.readAll();
    // No country is passed, so the Italy expected below can only come from the file.
    ClosingStore const read = TrackFile::read(bytes);
    QList<JyxReference<Track>> const tracks = read->getTracks();
    ASSERT_EQ(tracks.size(), 1);
    JyxReference<Track> const track = tracks.first();
    EXPECT_EQ(track->getName(), QStringLiteral("Lonato South"));
    EXPECT_EQ(track->getLocation(), Location2D(45.4565, 10.4817));
    EXPECT_EQ(track->getCountry(), QLocale::Italy);
    EXPECT_FALSE(track->isOfficial());
    // The four timestamps of track and layout all differ, so a swap of created and updated, or of
    // the two records, would show.
    EXPECT_EQ(track->getCreatedOn().toMSecsSinceEpoch(), 1500000000000);
    EXPECT_EQ(track->getUpdatedOn().toMSecsSinceEpoch(), 1550000000000);

    ASSERT_EQ(track->getLayouts().size(), 1);
    JyxReference<TrackLayout> const layout = track->getLayouts().first();
    EXPECT_EQ(layout->getName(), QStringLiteral("Lonato South Club"));
    EXPECT_EQ(layout->getSplitPoints(),
              (LocationList{Location2D(45.4561, 10.4802), Location2D(45.4571, 10.4815), Location2D(45.4566, 10.4830)}));
    // The shape ends on its first position again; that repeated point has to survive loading.
    EXPECT_EQ(layout->getShape(), (LocationList{Location2D(45.4560, 10.4800), Location2D(45.4575, 10.4812),
                                                Location2D(45.4568, 10.4835), Location2D(45.4560, 10.4800)}));
    EXPECT_EQ(layout->getType(), TrackLayout::KART);
    EXPECT_EQ(layout->getMagnetCount(), 3);
    EXPECT_EQ(layout->getMagnetDelay(), 2);
    EXPECT_EQ(layout->getSplitReceiver(), TrackReceiver::IR);
    EXPECT_EQ(layout->getStartFinishReceiver(), TrackReceiver::IR);
    // The two delays differ, so reading them in the wrong order would fail.
    EXPECT_EQ(layout->getIrDelayTime(), 750000000);
    EXPECT_EQ(layout->getLoopDelayTime(), 1250000000);
    EXPECT_EQ(layout->getDistanceSplitPoints(), (QList<double>{120.5, 640.25, 1010.0}));
    EXPECT_EQ(layout->getCreatedOn().toMSecsSinceEpoch(), 1500000001000);
    EXPECT_EQ(layout->getUpdatedOn().toMSecsSinceEpoch(), 1550000002000);
    EXPECT_FALSE(layout->isOfficial());
    EXPECT_EQ(layout->getDisplayRotation(), 92.5);
    EXPECT_EQ(layout->getSimulatorPlatform(), SIMULATOR_PLATFORM_ASSETTO_CORSA);
    EXPECT_EQ(layout->getThirdPartyId(), QStringLiteral("ext-4711"));
    EXPECT_EQ(layout->getStartingPointAngle(), -33.75);

    QByteArray const saved = exportLayout(layout);
    int differs = 0;
    // Stops at the first differing byte or at the end of the shorter array. If byte 60 were the
    // first to differ, differs would stay 60 and the message would show up to 24 bytes from there
    // on both sides. Only equal sizes together with differs reaching the end mean identical files.
    while (differs < qMin(saved.size(), bytes.size()) && saved.at(differs) == bytes.at(differs))
        ++differs;
    EXPECT_EQ(saved.size(), bytes.size());
    EXPECT_EQ(differs, bytes.size()) << "saved: " << saved.mid(differs, 24).toHex(' ').constData()
                                     << "\nfile:  " << bytes.mid(differs, 24).toHex(' ').constData();
}

TEST_F(TrackFile, NullLayoutWritesTwoZeroCounts)
{
    QByteArray const bytes = exportLayout(JyxReference<TrackLayout>());
    // 44 bytes of header and two counts of 4 bytes each; the offsets patched in the next test rest
    // on this layout.
    EXPECT_EQ(bytes.size(), 52);
    EXPECT_EQ(bytes.right(8), QByteArray(8, '\0'));
    // Read into a store of the caller's: nothing is added.
    int const before = source->getTracks().size();
    JyxDataStream stream(bytes);
    // Given a store, the parser returns that same store instead of a new one.
    EXPECT_EQ(JyxParser::parseOTrackFile(stream, source.store, QString()), source.store);
    EXPECT_EQ(source->getTracks().size(), before);
}

TEST_F(TrackFile, RefusesOtherFilesAndDamage)
{
    QByteArray newer = exportLayout(JyxReference<TrackLayout>());
    // Byte 43 is the last of the 44-byte header and the lowest of the version; 40 is one above the
    // current 39.
    newer[43] = 40;
    QByteArray const package = QByteArray::fromHex("0000001a004a0079007800420069006e00610072007900460069006c006500000027");
    QByteArray huge = exportLayout(JyxReference<TrackLayout>());
    // Bytes 44 to 47 are the first count, that of the tracks. It now claims 2,147,483,647 records
    // while, with the padding below, only 20 bytes follow it, so the file must be refused by
    // comparing the count with what is left.
    huge.replace(44, 4, QByteArray::fromHex("7fffffff"));
    huge.append(QByteArray(16, '\0'));

    EXPECT_EQ(expectThrows<DataException>([&] { read(package); }).message, QStringLiteral("Invalid magic"));
    expectThrows<WrongFileVersionException>([&] { read(newer); });
    Thrown const damaged = expectThrows<DataException>([&] { read(huge); });
    EXPECT_EQ(damaged.message.toStdString(), "This file is damaged: the track section lists more records than the file holds.");

    // A file cut in its layout entry adds nothing to the caller's store.
    Session const session = buildSession(source.store);
    QByteArray const cut = exportLayout(session.layout).chopped(10);
    // Counted after buildSession, whose own track is already in this store. The track section
    // comes before the cut and is complete, so a parser that added tracks while still reading
    // would raise this number.
    int const before = source->getTracks().size();
    JyxDataStream stream(cut);
    EXPECT_THROW(JyxParser::parseOTrackFile(stream, source.store, QString()), DataException);
    EXPECT_EQ(source->getTracks().size(), before);
}

TEST_F(TrackFile, LayoutsOfMorePositionsThanALayoutHoldsAreRefused)
{
    // A layout whose shape is one position, its count then raised with no positions after it: a
    // count of 2^20 is read (and found cut short), one more is refused before anything is read,
    // and neither adds anything to the caller's store.
    Session const session = buildSession(source.store);
    session.layout->setShape(LocationList{Location2D(12.5, 7.25)});
    QByteArray const bytes = exportLayout(session.layout);
    // The count, then the position: a 16-bit magic and version, then two doubles, big-endian.
    QByteArray const doubles = QByteArray::fromHex("4029000000000000" "401d000000000000");
    // The position follows 4 bytes of count and 4 of magic and version. If it were found at 200,
    // at would be 192 and the count would fill bytes 192 to 195.
    int const at = bytes.indexOf(doubles) - 8;
    // A position that is not found gives -1 - 8 = -9 and stops the test here.
    ASSERT_GT(at, 0);
    // The match starts at at + 8, so this searches from one byte further: a second match would
    // leave it open which count is being patched.
    ASSERT_EQ(bytes.indexOf(doubles, at + 9), -1);
    ASSERT_EQ(bytes.mid(at, 4), QByteArray::fromHex("00000001"));
    auto const withCount = [&](quint32 count) {
        // Everything from the old count on is dropped, so the file ends right after the new count.
        QByteArray raised = bytes.left(at);
        char big[4];
        qToBigEndian(count, big);
        return raised + QByteArray(big, 4);
    };
    struct Case
    {
        quint32 count;
        std::string message;
    };
    // The messages tell the two refusals apart: 1,048,576 passes the limit and fails on the
    // missing positions, 1,048,577 fails on the limit itself.
    Case const cases[] = {
        {1048576, "The track layout record is damaged or incomplete."},
        {1048577, "The track layout record lists more than 1,048,576 positions."},
    };
    int const before = source->getTracks().size();
    for (Case const& c : cases) {
        JyxDataStream stream(withCount(c.count));
        Thrown const refused
            = expectThrows<DataException>([&] { JyxParser::parseOTrackFile(stream, source.store, QString()); });
        EXPECT_EQ(refused.message.toStdString(), c.message) << c.count;
        EXPECT_EQ(source->getTracks().size(), before);
    }
}

} // namespace
