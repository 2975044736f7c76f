/*
 * Builds a fully populated session in a store the test supplies, exports chosen objects to a
 * package file and parses that file back, so a test can compare what went in with what came out. A
 * test usually passes the path returned by the writing helper straight to the parsing helper,
 * while single objects can be compared as serialized bytes without any file. The fixture installs
 * the logger channel tables and checks its temporary folder before each test body runs. Export and
 * parse errors are recorded as test failures and then rethrown, so a test does not carry on with a
 * missing file or store.
 */
#pragma once
// Helpers of the package tests: a fully filled session in an in-memory store, package files in
// a temporary folder, parses that close their store, and the records of objects as bytes.

#include "TestSupport.h"
#include "support_Parsed.h"
#include "import/channels/LoggerChannelTableSetup.h"
#include "import/package/JyxPackageWriter.h"
#include "import/package/JyxParser.h"

#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/foundation/Exception.h"
#include "model/foundation/JyxDataStream.h"
#include "model/storage/Store.h"

#include "model/channels/Channel.h"
#include "model/entities/Driver.h"
#include "model/entities/Vehicle.h"
#include "model/entities/Video.h"
#include "model/values/Data.h"
#include "model/values/Interpolation.h"
#include "model/values/Units.h"
#include <QColor>
#include <QDateTime>
#include <QFileInfo>
#include <QByteArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <typeinfo>

namespace pellwick::test {

// Being 64-bit, it keeps products such as 3 * SECOND_NS from overflowing, since 3000000000 no
// longer fits a signed 32-bit int.
constexpr qint64 SECOND_NS = 1000000000LL;

// What an expected exception said.
struct Thrown
{
    QString message;
    // Stays -1, with an empty message, when no E was caught.
    int code = -1;
};

// Runs the callable and expects it to throw exactly E.
template <class E, class F> Thrown expectThrows(F&& f)
{
    try {
        f();
    } catch (E const& e) {
        // The handler also catches classes derived from E, so the dynamic type is compared to
        // reject those. The check is non-fatal: message and code are still returned for the
        // caller's own expectations.
        EXPECT_EQ(typeid(e), typeid(E)) << typeid(e).name();
        return {e.getMessage(), e.getCode()};
    } catch (std::exception const& e) {
        ADD_FAILURE() << "unexpected exception " << typeid(e).name();
        return {};
    }
    // Reached only when the callable returned normally, as both handlers return. Something thrown
    // that is neither E nor a std::exception is not caught here and leaves the function.
    ADD_FAILURE() << "nothing thrown";
    return {};
}

// A store that is closed when the holder goes.
struct ClosingStore
{
    JyxReference<Store> store;

    ClosingStore() = default;
    explicit ClosingStore(JyxReference<Store> s)
        : store(std::move(s))
    {
    }
    ClosingStore(ClosingStore&& other) noexcept
        : store(std::move(other.store))
    {
        // Empties the source explicitly, so that its destructor finds nothing to close. Otherwise
        // the moved-from holder could close the store while the new holder still uses it.
        other.store = JyxReference<Store>();
    }
    // Declaring the move constructor already rules out copy construction; with this line
    // assignment is ruled out too, so a holder keeps its store until it is moved from or
    // destroyed.
    ClosingStore& operator=(ClosingStore const&) = delete;
    ~ClosingStore()
    {
        // A default-constructed or moved-from holder has no store and is skipped.
        if (store)
            store->close();
    }
    Store* operator->() const { return store.data(); }
};

// What the objects of a built session are.
struct Session
{
    JyxReference<::Run> run;
    JyxReference<Track> track;
    JyxReference<TrackLayout> layout;
    // In creation order: water temperature first, then RPM. The position also determines the
    // sample values of each channel.
    QList<JyxReference<Channel>> channels;
};

class PackageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installLoggerChannelTables();
        // A fatal failure in SetUp makes the test framework skip the test body, so no test writes
        // into a folder that could not be created.
        ASSERT_TRUE(m_dir.isValid());
    }

    QString path(QString const& name) const { return m_dir.filePath(name); }
    static QString fixture(QString const& name);

    // A run with every field set, two laps of 40 s, two channels with data and a video, on a
    // layout of a track, with a driver and a vehicle.
    static Session buildSession(JyxReference<Store> const& store, int laps = 2);

    // Writes the package of the objects to the name in the temporary folder; returns the path.
    QString writePackage(QList<JyxReference<JyxExportableObject>> const& objects, QString const& name = "out.jyx");

    // Reads a package with the parser of the system, with the given scratch file threshold.
    static Parsed parse(QString const& fileName, qint64 fileStoreThreshold = JyxParser::DEFAULT_FILE_STORE_THRESHOLD);

    // The object's record, without its leading ids (`skip` bytes).
    static QByteArray record(JyxReference<JyxExportableObject> const& object, int skip);

    // Each test gets its own fixture object and so its own folder, removed with its contents at
    // the end. Within one test, two packages written under the default name share one path.
    QTemporaryDir m_dir;
};


inline QString PackageTest::fixture(QString const& name)
{
    return pellwick::test::testDataPath(QStringLiteral("package/") + name);
}

inline Session PackageTest::buildSession(JyxReference<Store> const& store, int lapCount)
{
    // Driver and vehicle are not returned separately; they are reachable only through the run or
    // the store.
    Session session;
    QDateTime const created = QDateTime::fromMSecsSinceEpoch(1500000000000LL);
    QDateTime const updated = QDateTime::fromMSecsSinceEpoch(1550000000000LL);

    session.track = store->newTrack();
    session.track->setName(QStringLiteral("Lakeside"));
    session.track->setLocation(Location2D(47.5, 8.25));
    session.track->setCountry(QLocale::Switzerland);
    session.track->setCreatedOn(created);
    session.track->setUpdatedOn(updated);

    session.layout = session.track->newTrackLayout();
    JyxReference<TrackLayout> const& layout = session.layout;
    layout->setName(QStringLiteral("Lakeside Full"));
    layout->setSplitPoints({Location2D(47.5, 8.25), Location2D(47.501, 8.252)});
    layout->setShape({Location2D(47.5, 8.25), Location2D(47.502, 8.251), Location2D(47.5005, 8.2495)});
    layout->setType(TrackLayout::Type(2));
    layout->setMagnetCount(3);
    layout->setMagnetDelay(12);
    layout->setSplitReceiver(TrackReceiver::GPS);
    layout->setStartFinishReceiver(TrackReceiver::GPS);
    layout->setIrDelayTime(2 * SECOND_NS);
    layout->setLoopDelayTime(3 * SECOND_NS);
    layout->setDistanceSplitPoints({120.5, 800.25});
    layout->setOfficial(true);
    layout->setDisplayRotation(12.5);
    layout->setSimulatorPlatform(SimulatorPlatform(0));
    layout->setThirdPartyId(QStringLiteral("ext-7"));
    layout->setStartingPointAngle(33.0);
    layout->setCreatedOn(created);
    layout->setUpdatedOn(updated);

    JyxReference<Driver> const driver = store->newDriver();
    driver->setName(QStringLiteral("Ann Example"));
    driver->setIcon(QStringLiteral("Helmets/red"));
    driver->setCreatedOn(created);
    driver->setUpdatedOn(updated);
    JyxReference<Vehicle> const vehicle = store->newVehicle();
    vehicle->setName(QStringLiteral("Kart 12"));
    vehicle->setCreatedOn(created);
    vehicle->setUpdatedOn(updated);

    QList<Channel::Type> const types{Channel::TYPE_WATER_TEMPERATURE, Channel::TYPE_RPM};
    for (Channel::Type type : types) {
        JyxReference<Channel> const channel = store->newChannel();
        channel->setType(type);
        channel->setDisplayName(type == Channel::TYPE_RPM ? QStringLiteral("Engine") : QStringLiteral("Water"));
        channel->setShortDisplayName(type == Channel::TYPE_RPM ? QStringLiteral("Eng") : QStringLiteral("Wat"));
        channel->setColor(QColor(10, 20, 30));
        channel->setSmoothing(0.5);
        channel->setDisplayBounds(qMakePair(1.0, 99.0));
        channel->setRaceTechnologyChannelId(17);
        session.channels.append(channel);
    }

    // The leading :: is required in this class: the test framework's base class has a member
    // function called Run, which unqualified lookup would find first.
    JyxReference<::Run> const run = store->newRun();
    session.run = run;
    run->setName(QStringLiteral("Morning"));
    run->setStartTime(QDateTime::fromMSecsSinceEpoch(1600000000000LL));
    run->setDriver(driver);
    run->setVehicle(vehicle);
    run->setTrackLayout(layout);
    run->addTag(QStringLiteral("rain"));
    run->addTag(QStringLiteral("new tyres"));
    run->setNotes(QStringLiteral("notes"));
    run->setPreferGPSDistance(true);
    run->setParserType(PARSER_TYPE_AIM_CSV);
    run->setVisibility(SessionVisibility(2));
    run->setSourceFileChecksum(QString(64, QLatin1Char('a')));
    int index = 0;
    for (JyxReference<Channel> const& channel : qAsConst(session.channels)) {
        QVector<Measurement> values;
        // Samples lie every half second and include the end point: two laps give t = 0 to 80 s,
        // which is 161 samples. The value is the step number plus 1000 per channel position, so
        // the first channel runs from 0 to 160 and the second from 1000 to 1160, and mixed-up
        // channels are noticeable. From 13 laps on the two ranges overlap.
        for (qint64 t = 0; t <= lapCount * 40 * SECOND_NS; t += SECOND_NS / 2)
            values.append(Measurement(t, double(index * 1000 + t / (SECOND_NS / 2))));
        run->newData(channel, false)->setRawValues(values);
        ++index;
    }
    JyxReference<Video> const video = run->newVideo();
    video->setPath(QFileInfo(QStringLiteral("/videos/onboard.mp4")));
    video->setAngle(QStringLiteral("Front"));
    video->setDuration(90 * SECOND_NS);
    // Negative, so a sign lost on the way through a package shows up.
    video->setOffset(-3 * SECOND_NS);
    video->setQuality(Video::Quality(1));
    video->setProperty(WithProperties::HANDLE, QStringLiteral("keep"));

    for (JyxReference<Lap> const& lap : run->newLaps(lapCount)) {
        // The splits add up to 40 s, the lap length assumed by the sample loop above; change both
        // together.
        lap->setSplitTimes({15 * SECOND_NS, 25 * SECOND_NS});
        lap->setIsFullLap(true);
        lap->addTag(QStringLiteral("fast"));
    }
    run->setCreatedOn(created);
    run->setUpdatedOn(updated);
    return session;
}

inline QString PackageTest::writePackage(QList<JyxReference<JyxExportableObject>> const& objects, QString const& name)
{
    QString const fileName = path(name);
    try {
        JyxPackageWriter::writeFile(fileName, objects);
    } catch (Exception const& e) {
        ADD_FAILURE() << "export failed: " << e.getMessage().toStdString();
        throw;
    }
    return fileName;
}

inline Parsed PackageTest::parse(QString const& fileName, qint64 fileStoreThreshold)
{
    Parsed parsed;
    try {
        // The source files, warnings and unmapped members are passed to the parser along with the
        // file name, so whatever it puts there is returned together with the store.
        parsed.store = JyxParser(fileStoreThreshold).parseFile(
            fileName, parsed.sourceFiles, {}, parsed.warnings, parsed.unmapped, nullptr, nullptr);
    } catch (Exception const& e) {
        ADD_FAILURE() << "parse failed: " << e.getMessage().toStdString();
        throw;
    }
    return parsed;
}

inline QByteArray PackageTest::record(JyxReference<JyxExportableObject> const& object, int skip)
{
    QByteArray bytes;
    {
        // The inner block ends the stream's life before the bytes are read.
        JyxDataStream stream(&bytes, QIODevice::WriteOnly);
        object->writeToStream(stream);
    }
    // A skip of 4 drops one 32-bit id, which lets objects with equal content but different ids
    // compare equal. A skip of 0 keeps the whole record, and one beyond its end gives an empty
    // array, so two such results would match without comparing anything.
    return bytes.mid(skip);
}

} // namespace pellwick::test
