// Compressed recordings of real shapes, and crafted ones, through the import driver as the import
// window imports them: a car logger's 30 minutes at 1 kHz as AiM DRK files and as an AiM CSV
// export, moving and standing (the most compressible: only a few accelerometers keep their noise),
// gzipped; four hours of it inflated within the import's budget; a lap timer's four-hour export,
// zipped and zipped within a ".gz". Every one is read whole, whatever it compresses to. Crafted
// files (a ".gz" of zeros just under 1 MiB, an export whose lap file is a GiB of zeros, within a
// ".gz", and a lap file past what an export holds) are refused within their bounds, leaving nothing
// behind and the user's store as it was. On a nearly full disk, real-shaped files that fit import
// and the others are refused saying what is free. The ratios, times, the most the data folder's Temp held
// and the longest wait between two progress reports are printed; none is asserted but the bytes.
//
// Files of hundreds of MB: they run in the release check's program (tests/release) and are skipped
// in every other build (support_ReleaseChecks.h).

#include "support_GzipFiles.h"
#include "support_RecordingShapes.h"
#include "support_ReleaseChecks.h"
#include "torvix/support_TorvixFiles.h"

#include "import/channels/AIMChannels.h"
#include "import/framework/GzipInflater.h"
#include "import/framework/ImportDriver.h"
#include "import/framework/ImportedFiles.h"
#include "import/package/JyxPackageWriter.h"
#include "model/entities/Run.h"
#include "model/foundation/Exception.h"
#include "model/storage/MemoryStore.h"
#include "model/values/Data.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdio>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace compressed_recordings_test {

namespace shapes = pellwick::test::shapes;
namespace torvix = pellwick::test::torvix;
using pellwick::test::release::releaseBuild;

// Watches an import as the import window does: at every report, what the data folder's Temp holds
// and how long it was since the last report.
class Watcher : public QObject
{
    Q_OBJECT
public:
    qint64 mostHeld = 0;
    qint64 longestWaitMs = 0;
    int reports = 0;

    Watcher() { m_sinceLast.start(); }

    Q_INVOKABLE void updateProgressBar(int, bool*)
    {
        ++reports;
        longestWaitMs = std::max(longestWaitMs, m_sinceLast.restart());
        qint64 held = 0;
        QDirIterator it(importTemporaryFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            held += QFileInfo(it.next()).size();
        mostHeld = std::max(mostHeld, held);
    }
    // The wait from the last report to the end of the import.
    void ended() { longestWaitMs = std::max(longestWaitMs, m_sinceLast.elapsed()); }

private:
    QElapsedTimer m_sinceLast;
};

namespace {

constexpr double MB = 1e6;

bool nothingInTemp()
{
    return QDir(importTemporaryFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
}

// Four hours, standing for 160 minutes from the 40th (a long red flag, or an endurance car parked).
shapes::Recording fourHoursStandingMost()
{
    shapes::Recording shape;
    shape.seconds = 4 * 3600;
    shape.standingFrom = 40 * 60;
    shape.standingSeconds = 160 * 60;
    return shape;
}

// Names the AiM table knows (stored as they are read), then sensors it does not: `count` in all.
QList<QByteArray> channelNames(int count)
{
    QList<QByteArray> names;
    for (AIMChannels::ChannelRow const& row : AIMChannels::channelRows()) {
        int const id = int(row.id);
        if (names.size() == count || row.names.isEmpty() || row.type == Channel::TYPE_NONE
            || row.type == Channel::TYPE_TIME || row.type == Channel::TYPE_DISTANCE
            || row.type == Channel::TYPE_GPS_DISTANCE || id == 8 || (id >= 15 && id <= 17))
            continue;
        names.append(row.names.first().toUtf8());
    }
    while (names.size() < count)
        names.append("Sensor " + QByteArray::number(names.size()));
    return names;
}

// A lap timer's export of fourHoursStandingMost() (157 laps of 92 s at 10 Hz) written as its
// ".zip" in the folder, and gzipped beside it (".zip.gz"). Returns the ".zip" file; `laps` gets
// the export's lap count, `size` the bytes of its files.
QString writeFourHourExport(QTemporaryDir const& folder, int* laps, qint64* size)
{
    QList<QByteArray> lapFiles, lapRows;
    shapes::torvixExport(fourHoursStandingMost(), lapFiles, lapRows);
    QByteArray meta = "17-05-2024,14:30,SN 4711,1.2,Genk\r\nLap,Time\r\n";
    for (QByteArray const& row : lapRows)
        meta += row + "\r\n";
    QList<torvix::ZipEntry> entries{{"SN4711.csv", meta, true}};
    *size = meta.size();
    for (int i = 0; i < lapFiles.size(); ++i) {
        entries.append(torvix::ZipEntry{"LAP_" + QByteArray::number(i + 1) + "_A.csv", lapFiles.at(i), true});
        *size += lapFiles.at(i).size();
    }
    *laps = lapFiles.size();
    QString const zip = folder.filePath("export.zip");
    QFile file(zip);
    QByteArray const archive = torvix::zipArchive(entries);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(archive) == archive.size());
    file.close();
    EXPECT_TRUE(shapes::gzipFile(zip, zip + ".gz", 6));
    return zip;
}

struct Outcome
{
    JyxReference<Store> store; // null after a failure
    QString failure;
    qint64 ms = 0;
};

// Imported as the import window imports it; with `freeBytes` (not -1) the disk of the data folder
// is taken to have that many bytes free.
Outcome import(QString const& path, Watcher& watcher, JyxReference<Store> const& user = JyxReference<Store>(),
    qint64 freeBytes = -1)
{
    Outcome outcome;
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
    ImportDriver driver;
    if (freeBytes >= 0)
        driver.setFreeBytes([freeBytes] { return freeBytes; });
    QElapsedTimer timer;
    timer.start();
    try {
        outcome.store = driver.parseFile(path, sources, warnings, unmapped, user, &watcher, "updateProgressBar");
    } catch (DataException const& e) {
        outcome.failure = e.getMessage();
    }
    outcome.ms = timer.elapsed();
    watcher.ended();
    return outcome;
}

// The samples of the run's series of the channel of that AiM name.
int samplesOf(JyxReference<Store> const& store, QByteArray const& name)
{
    RunList const runs = store->getRunsOfAllParsers();
    if (runs.size() != 1)
        return -1;
    QString const text = QString::fromUtf8(name);
    JyxReference<Channel> const channel = store->getChannelByAIMId(AIMChannels::getIdFromName(text), text);
    JyxReference<Data> const data = channel ? runs.first()->getData(channel, false) : JyxReference<Data>();
    return data ? data->getRawValues().size() : -1;
}

} // namespace

// Car loggers at 1 kHz, 60 channels (20 constant, 20 held between their 10-100 Hz bus updates, 20
// moving from 100 Hz sensors, or with a noise of their own at 1 kHz), 30 minutes, moving, standing
// (engine off) for 20 of them, and standing throughout; gzipped (-6) and imported whole, the
// compressed file's ratio whatever it is.
TEST(CompressedRecordings, RealShapedRecordingsImportFromACompressedFile)
{
    if (!releaseBuild())
        GTEST_SKIP() << "runs in the release check (tests/release)";
    struct Case
    {
        char const* what;
        bool csv;
        qint64 standingFrom, standingSeconds;
        int movingHoldSamples, noiseEvery;
    };
    Case const cases[] = {
        {"DRK, moving", false, 0, 0, 10, 1},
        {"DRK, standing 20 of 30 minutes", false, 5 * 60, 20 * 60, 10, 1},
        {"DRK, standing throughout, accelerometers flickering", false, 0, 30 * 60, 1, 10},
        {"AiM CSV export, standing 20 of 30 minutes", true, 5 * 60, 20 * 60, 10, 1},
    };
    QList<QByteArray> const names = channelNames(60);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        shapes::Recording shape;
        shape.standingFrom = c.standingFrom;
        shape.standingSeconds = c.standingSeconds;
        shape.movingHoldSamples = c.movingHoldSamples;
        shape.noiseEvery = c.noiseEvery;
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        QString const plain = folder.filePath(c.csv ? "session.csv" : "session.drk");
        ASSERT_TRUE(c.csv ? shapes::writeAimCsv(plain, shape, names) : shapes::writeDrk(plain, shape, names));
        QString const packed = plain + ".gz";
        ASSERT_TRUE(shapes::gzipFile(plain, packed, 6));
        qint64 const size = QFileInfo(plain).size();
        qint64 const compressed = QFileInfo(packed).size();
        QFile::remove(plain);

        Watcher watcher;
        Outcome outcome = import(packed, watcher);
        ASSERT_TRUE(outcome.store) << outcome.failure.toStdString();
        EXPECT_EQ(samplesOf(outcome.store, names.first()), shape.samples());
        // A large file's scratch store lies in Temp until it goes.
        outcome.store->close();
        outcome.store = JyxReference<Store>();
        EXPECT_TRUE(nothingInTemp());
        std::printf("%s: %.1f MB, %.1f MB compressed (%.1fx), imported in %lld ms; Temp held at most %.1f MB; "
                    "longest wait between progress reports %lld ms\n",
            c.what, size / MB, compressed / MB, double(size) / double(compressed), outcome.ms, watcher.mostHeld / MB,
            watcher.longestWaitMs);
    }
}

// Four hours of the logger at 1 kHz, standing for 160 minutes of them: 1.7 GB inflate within the
// import's budget (the setting's 4 GiB, the room on the disk, 1,024 times the file).
TEST(CompressedRecordings, FourHoursAtOneKilohertzInflateWithinTheImportsBudget)
{
    if (!releaseBuild())
        GTEST_SKIP() << "runs in the release check (tests/release)";
    shapes::Recording shape = fourHoursStandingMost();
    shape.movingHoldSamples = 10;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString const plain = folder.filePath("endurance.drk");
    ASSERT_TRUE(shapes::writeDrk(plain, shape, channelNames(60)));
    QString const packed = plain + ".gz";
    ASSERT_TRUE(shapes::gzipFile(plain, packed, 6));
    qint64 const size = QFileInfo(plain).size();
    QFile::remove(plain);
    GzipInflater::Budget budget = ImportDriver::importBudget(packed);
    QElapsedTimer timer;
    timer.start();
    // The longest stretch without a word of progress.
    QElapsedTimer sinceLast;
    sinceLast.start();
    qint64 longestWaitMs = 0;
    GzipInflater::inflateFile(packed, folder.filePath("inflated.drk"), budget,
        [&](double) { longestWaitMs = std::max(longestWaitMs, sinceLast.restart()); });
    EXPECT_EQ(budget.used, size);
    std::printf("DRK of 4 hours: %.1f MB, %.1f MB compressed (%.1fx), inflated in %lld ms, the longest wait between "
                "two words of progress %lld ms\n",
        size / MB, QFileInfo(packed).size() / MB, double(size) / double(QFileInfo(packed).size()), timer.elapsed(),
        longestWaitMs);
}

// A lap timer's export of four hours (157 laps of 92 s at 10 Hz), standing for 160 minutes of them,
// imports from its ".zip" and from the ".zip" within a ".gz".
TEST(CompressedRecordings, ALapTimersExportImportsFromItsZipAndFromAZipInAGz)
{
    if (!releaseBuild())
        GTEST_SKIP() << "runs in the release check (tests/release)";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    int laps = 0;
    qint64 size = 0;
    QString const zip = writeFourHourExport(folder, &laps, &size);
    for (QString const& path : {zip, zip + ".gz"}) {
        SCOPED_TRACE(path.toStdString());
        Watcher watcher;
        Outcome outcome = import(path, watcher);
        ASSERT_TRUE(outcome.store) << outcome.failure.toStdString();
        RunList const runs = outcome.store->getRunsOfAllParsers();
        ASSERT_EQ(runs.size(), 1);
        EXPECT_EQ(runs.first()->getLapCount(), laps);
        outcome.store->close();
        outcome.store = JyxReference<Store>();
        EXPECT_TRUE(nothingInTemp());
        std::printf("Lap timer's export of 4 hours: %.1f MB in %.2f MB (%.1fx), imported from %s in %lld ms; longest "
                    "wait between progress reports %lld ms\n",
            size / MB, QFileInfo(path).size() / MB, double(size) / double(QFileInfo(path).size()),
            qPrintable(QFileInfo(path).fileName()), outcome.ms, watcher.longestWaitMs);
    }
}

// On a disk with 200 MiB free, less than an import leaves free on a roomier one, real-shaped files
// import when what they inflate to takes no more than half of that: a car logger's DRK of an hour
// at 100 Hz and a package of ten minutes of it from their ".gz", a lap timer's export of four hours
// from its ".zip" and from a ".zip" within a ".gz". A package of the hour, and 30 minutes at
// 1 kHz, do not fit: they are refused saying that the disk is nearly full and what is free on it.
TEST(CompressedRecordings, OnANearlyFullDiskWhatFitsImports)
{
    if (!releaseBuild())
        GTEST_SKIP() << "runs in the release check (tests/release)";
    qint64 const FREE = qint64(200) << 20;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QList<QByteArray> const names = channelNames(60);
    // A DRK of that shape.
    auto const drk = [&](QString const& name, shapes::Recording const& shape) {
        QString const plain = folder.filePath(name);
        EXPECT_TRUE(shapes::writeDrk(plain, shape, names));
        return plain;
    };
    // The file gzipped, the file itself removed.
    auto const gzipped = [](QString const& plain) {
        EXPECT_TRUE(shapes::gzipFile(plain, plain + ".gz", 6));
        QFile::remove(plain);
        return plain + ".gz";
    };
    // A package of the run of that DRK, gzipped.
    auto const package = [&](QString const& drkFile, QString const& name) {
        Watcher watcher;
        Outcome const outcome = import(drkFile, watcher);
        EXPECT_TRUE(outcome.store) << outcome.failure.toStdString();
        QString const plain = folder.filePath(name);
        JyxPackageWriter::writeFile(plain, {outcome.store->getRunsOfAllParsers().first()});
        outcome.store->close();
        return gzipped(plain);
    };
    shapes::Recording hour;
    hour.rate = 100;
    hour.seconds = 3600;
    shapes::Recording tenMinutes = hour;
    tenMinutes.seconds = 600;
    shapes::Recording kilohertz;
    kilohertz.movingHoldSamples = 10;

    int laps = 0;
    qint64 size = 0;
    QString const zip = writeFourHourExport(folder, &laps, &size);

    QString const nearlyFull = "the most the disk of the data folder can take: it is nearly full, with 200 MB free.";
    struct Case
    {
        QString path;
        bool fits;
    };
    QString const hourDrk = drk("hour.drk", hour);
    QString const tenMinutesDrk = drk("ten.drk", tenMinutes);
    Case const cases[] = {
        {package(tenMinutesDrk, "ten.jyx"), true},
        {package(hourDrk, "hour.jyx"), false},
        {gzipped(hourDrk), true},
        {zip, true},
        {zip + ".gz", true},
        {gzipped(drk("kilohertz.drk", kilohertz)), false},
    };
    QFile::remove(tenMinutesDrk);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Watcher watcher;
        Outcome outcome = import(c.path, watcher, JyxReference<Store>(), FREE);
        EXPECT_EQ(bool(outcome.store), c.fits) << outcome.failure.toStdString();
        if (!c.fits) {
            EXPECT_TRUE(outcome.failure.endsWith(nearlyFull)) << outcome.failure.toStdString();
        }
        if (outcome.store)
            outcome.store->close();
        outcome.store = JyxReference<Store>();
        EXPECT_TRUE(nothingInTemp());
        std::printf("With 200 MiB free, %s (%.1f MB): %s in %lld ms; Temp held at most %.1f MB%s%s\n",
            qPrintable(QFileInfo(c.path).fileName()), QFileInfo(c.path).size() / MB,
            outcome.failure.isEmpty() ? "imported" : "refused", outcome.ms, watcher.mostHeld / MB,
            outcome.failure.isEmpty() ? "" : ": ", qPrintable(outcome.failure));
    }
}

namespace {

// A deflated entry of `zeros` zero bytes, deflated in blocks (never held whole).
torvix::ZipEntry zerosEntry(QByteArray const& name, qint64 zeros)
{
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray const block(1 << 20, '\0');
    QByteArray out;
    QByteArray chunk(1 << 16, '\0');
    quint32 crc = quint32(crc32(0, nullptr, 0));
    for (qint64 left = zeros; left > 0 || z.avail_in > 0;) {
        int const take = int(std::min<qint64>(left, block.size()));
        crc = quint32(crc32(crc, reinterpret_cast<Bytef const*>(block.constData()), uInt(take)));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.constData()));
        z.avail_in = uInt(take);
        left -= take;
        int const flush = left > 0 ? Z_NO_FLUSH : Z_FINISH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(chunk.data());
            z.avail_out = uInt(chunk.size());
            deflate(&z, flush);
            out.append(chunk.constData(), chunk.size() - int(z.avail_out));
        } while (z.avail_out == 0);
        if (flush == Z_FINISH)
            break;
    }
    deflateEnd(&z);
    torvix::ZipEntry entry{name, QByteArray(), true};
    entry.packed = out;
    entry.packedCrc = crc;
    entry.packedSize = quint32(zeros);
    return entry;
}

} // namespace

// Crafted files are refused within their bounds: nothing under 1 MiB writes, or holds, more than
// 1 GiB; nothing is left behind and the user's store is as it was.
TEST(CompressedRecordings, CraftedFilesAreRefusedWithinTheirBounds)
{
    if (!releaseBuild())
        GTEST_SKIP() << "runs in the release check (tests/release)";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QByteArray const meta = "17-05-2024,14:30,SN 4711,1.2,Genk\r\nLap,Time\r\n1,60000\r\n";

    // Zeros just under 1 MiB gzipped: about 1,000 MiB inflated.
    QString const zeros = folder.filePath("zeros.drk.gz");
    ASSERT_TRUE(pellwick::test::writeGzipRepeating(zeros, QByteArray(), QByteArray(1, '\0'), qint64(1000) << 20));
    ASSERT_LT(QFileInfo(zeros).size(), 1 << 20);
    // An export whose lap file is a GiB of zeros, zipped and gzipped.
    QString const nested = folder.filePath("nested.zip.gz");
    ASSERT_TRUE(pellwick::test::writeGzipRepeating(nested,
        torvix::zipArchive({{"SN1.csv", meta}, zerosEntry("LAP_1_A.csv", qint64(1) << 30)}), QByteArray(), 0));
    // An export whose lap file holds more text than an export's 11,665,408 values make.
    QByteArray rows = "RPM\r\n";
    while (rows.size() < 200 * 1000 * 1000)
        rows += QByteArray("1000\r\n").repeated(100000);
    QString const tooLong = folder.filePath("long.zip");
    {
        QFile file(tooLong);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray const archive = torvix::zipArchive({{"SN1.csv", meta}, {"LAP_1_A.csv", rows, true}});
        ASSERT_EQ(file.write(archive), archive.size());
    }
    rows = QByteArray();

    struct Case
    {
        QString path;
        QString start; // of the message
    };
    Case const cases[] = {
        {zeros, QString("Could not read compressed file at '%1'. It inflates to more than").arg(zeros)},
        {nested, "I'm sorry. I could not read that file. It unpacks to more than"},
        {tooLong, "I'm sorry. I could not read that file. LAP_1_A.csv in it unpacks to more than 179 MB"},
    };
    JyxReference<Store> const user(new MemoryStore);
    JyxReference<::Run> const stored = user->newRun();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        qint64 const size = QFileInfo(c.path).size();
        Watcher watcher;
        Outcome const outcome = import(c.path, watcher, user);
        EXPECT_FALSE(outcome.store);
        EXPECT_TRUE(outcome.failure.startsWith(c.start)) << outcome.failure.toStdString();
        EXPECT_LE(watcher.mostHeld, std::max<qint64>(1024 * size, 1 << 20) + 1);
        EXPECT_TRUE(nothingInTemp());
        EXPECT_EQ(user->getRuns(), RunList{stored});
        std::printf("%s, %.3f MB: refused in %lld ms (\"%s\"); Temp held at most %.1f MB; %d progress reports, the "
                    "longest wait between them %lld ms\n",
            qPrintable(QFileInfo(c.path).fileName()), size / MB, outcome.ms, qPrintable(outcome.failure),
            watcher.mostHeld / MB, watcher.reports, watcher.longestWaitMs);
    }
}

} // namespace compressed_recordings_test

#include "test_CompressedRecordings.moc"
