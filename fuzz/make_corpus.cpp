// Writes the seed inputs of the fuzz programs that need the program's own writers or the test
// image builders: make_corpus <fuzz/corpus folder> <tests/data folder>. The text seeds and the
// copies of the hand-written fixtures are kept as files; this tool is run again only when a
// format changes.

#include "FuzzSupport.h"

#include "autosync/network/AutosyncModelInternal.h"
#include "cloud/data/ChannelDataCodec.h"
#include "import/package/JyxParser.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/export/FolderArchive.h"
#include "model/foundation/JyxDataStream.h"
#include "store/codecs/SqliteBlobCodecs.h"
#include "store/engine/SqliteStore.h"

#include "aim/support_DrkImage.h"
#include "iracing/support_IbtFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Builds small valid objects, encodes them with the program's own writers or the test image
// builders, and saves each result as one file in the subfolder of the fuzz program that reads it.
// Every seed goes through put, which builds its path from this variable, so main sets it before
// the first step. The steps share nothing else and could run in another order. Only the run, lap
// and track seeds depend on existing data, a package in the tests folder; the others are made from
// values in the code or a fresh model.
QString s_root;

// Creates the subfolder if needed and replaces a file of the same name; files of other names stay,
// so a renamed seed leaves its old file behind. A short write counts as a failure, and any failure
// ends the whole tool with exit code 1.
void put(QString const& target, QString const& name, QByteArray const& bytes)
{
    QDir().mkpath(s_root + QLatin1Char('/') + target);
    QFile file(s_root + QLatin1Char('/') + target + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "Cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

// The formatters return the column value as a QVariant. One that holds no bytes becomes an empty
// array, and put would write an empty seed without complaint.
QByteArray blob(QVariant const& value)
{
    return value.toByteArray();
}

// Serialises the object and replaces its first skip bytes with the version byte: 10 bytes written
// with a skip of 4 give a seed of 1 + 6 = 7 bytes.
QByteArray record(JyxReference<JyxExportableObject> const& object, int skip)
{
    QByteArray out;
    {
        JyxDataStream stream(&out, QIODevice::WriteOnly);
        object->writeToStream(stream);
    }
    // The version byte (39 = 1 + 38) and the record after the ids the package reader consumes.
    return QByteArray(1, char(38)) + out.mid(skip);
}

void blobs()
{
    // Times are in nanoseconds, so these samples lie 0.1 s apart.
    QVector<Measurement> const samples = {{0, 1.5}, {100000000, 2.5}, {200000000, -3.0}};
    put("blob_measurements", "v4", blob(SqliteBlobCodecs::formatMeasurements(samples)));
    LocationList const points = {{50.33, 6.94}, {50.34, 6.95}};
    // The list and the pair share a folder because the locations program feeds each input to all
    // of its parsers.
    put("blob_locations", "list", blob(SqliteBlobCodecs::formatLocationList(points)));
    put("blob_locations", "pair", blob(SqliteBlobCodecs::formatPairOfDoubles({1.25, -2.5})));
    put("blob_splittimes", "v2", blob(SqliteBlobCodecs::formatSplitTimes({61000000000LL, 62000000000LL})));
    put("blob_splittimes", "doubles", blob(SqliteBlobCodecs::formatDoubleList({0.25, 0.5, 0.75})));
    put("blob_setup", "setup",
        blob(SqliteBlobCodecs::formatSetup({{QStringLiteral("Tyres"), QStringLiteral("soft")},
            {QStringLiteral("Wing"), QStringLiteral("3")}})));
    TrackReceiverInfo info;
    info.startFinishReceiver = 1;
    info.splitReceiver = 2;
    info.distanceSplitPoints = {100.0, 200.0};
    info.splitPoints = points;
    info.irDelayTime = 5;
    info.magnetCount = 2;
    put("blob_receiverinfo", "info", blob(SqliteBlobCodecs::formatTrackReceiverInfo(info)));
    SplitSource source;
    source.type = 1;
    source.info = info;
    put("blob_splitsource", "v2", blob(SqliteBlobCodecs::formatSplitSource(source)));
    // The older form holds its split points directly instead of inside a receiver info, so both
    // layouts get a seed.
    SplitSourceV1 old;
    old.type = 2;
    old.splitPoints = points;
    put("blob_splitsource", "v1", blob(SqliteBlobCodecs::formatSplitSource(old)));
}

// Run, lap and layout records from the hand-written version 39 package; the track file of
// one of its layouts.
void records(QString const& dataFolder)
{
    QList<QString> sourceFiles;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
    JyxReference<Store> const store = JyxParser().parseFile(dataFolder + QStringLiteral("/package/package_v39.jyx"),
        sourceFiles, {}, warnings, unmapped, nullptr, nullptr);
    // Counts runs, not track files: if run 0 has no layout, the first track file is v39_1.otrack.
    // Two runs on the same layout each write one.
    int n = 0;
    for (JyxReference<Run> const& run : store->getRuns()) {
        put("record_run", QStringLiteral("run%1").arg(n), record(JyxReference<JyxExportableObject>(run), 4));
        int l = 0;
        for (JyxReference<Lap> const& lap : run->getLaps())
            put("record_lap", QStringLiteral("run%1_lap%2").arg(n).arg(l++),
                record(JyxReference<JyxExportableObject>(lap), 4));
        // A run may have no layout, and a layout no track; neither gives a track file.
        JyxReference<TrackLayout> const layout = run->getTrackLayout();
        if (layout && layout->getTrack()) {
            QByteArray out;
            {
                JyxDataStream stream(&out, QIODevice::WriteOnly);
                JyxParser::exportOTrackFile(layout, stream);
            }
            put("otrack", QStringLiteral("v39_%1.otrack").arg(n), out);
        }
        ++n;
    }
    store->close();
}

void loggerFiles()
{
    namespace drk = pellwick::test::drk;
    drk::Session session;
    session.vehicle = "Kart";
    session.track = "Spa";
    session.driver = "Ann";
    session.name = "Heat 1";
    drk::Channel rpm;
    rpm.name = "RPM";
    rpm.samples = {1000, 1100, 1200, 1300};
    // The second channel differs from the first in both sample count and period, so the seed does
    // not hold two channels of one shape.
    drk::Channel throttle;
    throttle.name = "Throttle";
    throttle.samples = {0, 50, 100};
    throttle.period = 2;
    session.channels = {rpm, throttle};
    session.laps = {{62000, 1, 0, 0}, {61000, 2, 0, 0}};
    put("drk", "session.drk", drk::drkImage(session));
    drk::Reference const reference{50.33, 6.94, 300.0};
    QList<drk::GpsPoint> const points = {{50.331, 6.941, 301.0, 0, 10.0, 0.0, 0.0},
        {50.332, 6.942, 302.0, 100, 11.0, 1.0, 0.0}, {50.333, 6.943, 303.0, 200, 12.0, 2.0, 0.0}};
    put("gpk", "session.gpk", drk::gpkImage(reference, points));

    namespace ibt = pellwick::test::ibt;
    ibt::File file;
    file.sessionInfo = "WeekendInfo:\n TrackDisplayName: Lime Rock Park\n TrackID: 261\n"
                       "SessionInfo:\n Sessions:\n - SessionNum: 0\n   SessionName: PRACTICE\n";
    file.startSeconds = 1500000000;
    // The row length, the offsets below and the row calls must agree. The last variable is one
    // byte at offset 24, which makes 24 + 1 = 25; the double takes bytes 0 to 7 and the four-byte
    // values start at 8, 12, 16 and 20.
    file.rowLength = 25;
    file.variables = {{ibt::DOUBLE, 0, "SessionTime", "s"}, {ibt::FLOAT, 8, "Speed", "m/s"},
        {ibt::FLOAT, 12, "RPM", "revs/min"}, {ibt::INT, 16, "Foo", ""}, {ibt::INT, 20, "Lap", ""},
        {ibt::CHAR, 24, "Flag", ""}};
    // The two rows are 0.25 s apart and the lap number goes from 1 to 2, so the seed contains a
    // lap change.
    file.row(ibt::Row(25).float64(0, 100.5).float32(8, 10).float32(12, 3000).int32(16, 7).int32(20, 1).int8(24, 3));
    file.row(ibt::Row(25).float64(0, 100.75).float32(8, 20).float32(12, 4000).int32(16, -8).int32(20, 2).int8(24, -1));
    put("ibt", "session.ibt", file.build());
}

void cloudAndArchive()
{
    QVector<Measurement> const samples = {{0, 1000.0}, {100000000, 1100.0}, {200000000, 1200.0}};
    // A fixed UTC start keeps the seeds independent of the clock and the time zone.
    QDateTime const start = QDateTime::fromMSecsSinceEpoch(1500000000000LL, Qt::UTC);
    for (Channel::Type type : {Channel::TYPE_RPM, Channel::TYPE_LATITUDE, Channel::TYPE_GPS_SPEED}) {
        QByteArray const message = ChannelDataCodec::measurementsToProtobuf(samples, type, start);
        // The channel type goes in front because the fuzz program takes the first byte as the type
        // and the rest as the message.
        if (!message.isEmpty())
            put("channeldata", QStringLiteral("type%1").arg(int(type)), QByteArray(1, char(int(type))) + message);
    }

    QTemporaryDir folder;
    // Opening a file does not create its folder, so "sub" has to exist before the loop.
    QDir(folder.path()).mkpath(QStringLiteral("sub"));
    for (char const* name : {"/a.drk", "/sub/b.gpk"}) {
        QFile file(folder.path() + QLatin1String(name));
        file.open(QIODevice::WriteOnly);
        file.write("logger bytes logger bytes");
    }
    // The archive lies beside the folder being packed, so it cannot be packed into itself. The
    // temporary folder's own clean-up therefore does not cover it, and it is removed by hand
    // below.
    QString const archivePath = folder.path() + QStringLiteral("/../fuzz-seed.archive");
    QFile archive(archivePath);
    compressFolder(QDir(folder.path()), archive);
    // Closing flushes what was written, and reopening starts the read at the first byte.
    archive.close();
    archive.open(QIODevice::ReadOnly);
    put("archive", "two_files", archive.readAll());
    archive.remove();
}

// A model file of the fixed layout (weights as a fresh network has them).
void autosyncModel()
{
    QTemporaryDir folder;
    QString const path = folder.filePath(QStringLiteral("model.bin"));
    // The model is saved to a path, so it takes a detour through a temporary folder that is
    // deleted when the function returns.
    AutosyncModelInternal().save(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "Cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    put(QStringLiteral("autosync_model"), QStringLiteral("fresh.bin"), file.readAll());
}

} // namespace

int main(int argc, char** argv)
{
    // Both folders are required; otherwise the tool stops with 2 before anything is written.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <fuzz/corpus> <tests/data>\n", argv[0]);
        return 2;
    }
    fuzz::initialise(true);
    s_root = QString::fromLocal8Bit(argv[1]);
    blobs();
    records(QString::fromLocal8Bit(argv[2]));
    loggerFiles();
    cloudAndArchive();
    autosyncModel();
    return 0;
}
