// Long real-shaped sessions through the import driver: a car logger's hour of 60 channels at
// 100 Hz and a four-hour session of that shape as AiM DRK files with their 10 Hz GPK companions,
// one channel at 1 kHz for four hours (the longest series a real recording has), and the hour as
// an AiM CSV export. The files are made here, streamed to disk (only a channel's samples are ever
// held while writing), and imported as the import window imports them; the peak of the resident
// memory during the import is set against the bytes of the series (16 a sample) and printed, and
// the memory check is held to it: told that a byte less is available than the import took, it
// refuses the file. A crafted file of one channel of 60 million samples is refused where 2 GiB
// are available.
//
// They run in the release check's program (tests/release, a build without the sanitizers and
// with the compiler's optimisation): the sanitizers' allocator would hide the import's own memory,
// and they and a build without optimisation would take minutes over files of hundreds of MB. In
// every other build they are skipped. That program has no test main of ours: the environment of
// support_ReleaseChecks.h gives it a temporary HOME and the application object.

#include "support_DrkImage.h"
#include "support_ProcessMemory.h"
#include "support_ReleaseChecks.h"

#include "import/aim/DRKFileRecords.h"
#include "import/channels/AIMChannels.h"
#include "import/channels/LoggerChannelTableSetup.h"
#include "import/framework/ImportDriver.h"
#include "import/framework/ImportedFiles.h"
#include "model/entities/Run.h"
#include "model/foundation/Exception.h"
#include "model/platform/AvailableMemory.h"
#include "model/platform/LargeBuffers.h"
#include "model/values/Data.h"
#include "store/rows/SqliteData.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace long_sessions_test {

namespace drk = pellwick::test::drk;

namespace {

using pellwick::test::memory::resetPeak;
using pellwick::test::memory::statusMiB;
using pellwick::test::release::releaseBuild;

constexpr int CHANNELS = 60;
constexpr int RATE = 100; // samples per second

// The first name of every AiM channel that is stored as it is read (no time, distance or GPS),
// then sensors that no channel table knows (offered for manual mapping): CHANNELS in all.
QList<QByteArray> channelNames(int* known = nullptr)
{
    QList<QByteArray> names;
    for (AIMChannels::ChannelRow const& row : AIMChannels::channelRows()) {
        int const id = int(row.id);
        if (names.size() == CHANNELS || row.names.isEmpty() || row.type == Channel::TYPE_NONE
            || row.type == Channel::TYPE_TIME || row.type == Channel::TYPE_DISTANCE
            || row.type == Channel::TYPE_GPS_DISTANCE || id == 8 || (id >= 15 && id <= 17))
            continue;
        names.append(row.names.first().toUtf8());
    }
    if (known)
        *known = names.size();
    while (names.size() < CHANNELS)
        names.append("Sensor " + QByteArray::number(names.size()));
    return names;
}

// The value of channel c at sample k: a lap of 92 s as a logger sees it, with noise.
qint16 loggerValue(int c, qint64 k, quint32& noise)
{
    double const lap = double(k % (92 * RATE)) / (92.0 * RATE);
    noise = noise * 1664525u + 1013904223u;
    double const jitter = double(int(noise >> 27) - 16);
    return qint16(std::lround(1000.0 + 800.0 * std::sin(2.0 * M_PI * (3 + c % 5) * lap + c) + jitter));
}

// Writes the DRK file (its records, then every channel's samples) and its GPK companion.
void writeSession(QString const& drkPath, QList<QByteArray> const& names, int minutes)
{
    qint64 const samples = qint64(minutes) * 60 * RATE;
    drk::Session session;
    for (QByteArray const& name : names) {
        drk::Channel channel;
        channel.name = name;
        channel.period = 5; // 10 ms
        channel.conversion = 92;
        channel.countGiven = true;
        channel.count = qint32(samples);
        session.channels.append(channel);
    }
    for (int lap = 0; lap < minutes * 60 / 92; ++lap)
        session.laps.append(drk::Lap{92000, lap, 0, 0});
    QFile file(drkPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(drk::drkImage(session)), drk::drkImage(session).size());
    quint32 noise = 1;
    QVector<qint16> values(static_cast<int>(samples));
    for (int c = 0; c < names.size(); ++c) {
        for (qint64 k = 0; k < samples; ++k)
            values[int(k)] = loggerValue(c, k, noise);
        QByteArray const bytes = drk::sampleArray(values);
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    file.close();

    drk::Reference const reference{50.3356, 6.9475, 600.0};
    QList<drk::GpsPoint> points;
    for (int i = 0; i < minutes * 60 * 10; ++i) {
        double const angle = 2.0 * M_PI * double(i % 920) / 920.0;
        points.append(drk::GpsPoint{50.3356 + 0.004 * std::sin(angle), 6.9475 + 0.006 * std::cos(angle), 600.0,
            quint32(i * 100), 30.0 * std::cos(angle), 30.0 * std::sin(angle), 0.0});
    }
    QString gpkPath = drkPath;
    gpkPath.replace(".drk", ".gpk");
    QFile gpk(gpkPath);
    ASSERT_TRUE(gpk.open(QIODevice::WriteOnly));
    QByteArray const gpkBytes = drk::gpkImage(reference, points);
    ASSERT_EQ(gpk.write(gpkBytes), gpkBytes.size());
}

// Writes the same hour as an AiM CSV export: the time running on, then every channel scaled as
// the DRK file's conversion scales it (a tenth), one decimal.
void writeExport(QString const& path, QList<QByteArray> const& names, int minutes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray head = "\"Format\",\"AiM CSV File\"\n\"Sample Rate\",\"100\"\n\n\"Time\"";
    for (QByteArray const& name : names)
        head += ",\"" + name + "\"";
    head += "\n\"s\"" + QByteArray(",\"\"").repeated(names.size()) + "\n\n";
    file.write(head);
    qint64 const samples = qint64(minutes) * 60 * RATE;
    quint32 noise = 1;
    QByteArray block;
    // A count of hundredths (2 decimals) or tenths (1) written as "-12.3".
    auto const appendFixed = [&block](qint64 count, int decimals) {
        if (count < 0) {
            block += '-';
            count = -count;
        }
        qint64 const unit = decimals == 2 ? 100 : 10;
        block += QByteArray::number(count / unit);
        block += '.';
        QByteArray const fraction = QByteArray::number(count % unit);
        block += QByteArray(decimals - fraction.size(), '0') + fraction;
    };
    for (qint64 k = 0; k < samples; ++k) {
        appendFixed(k, 2);
        for (int c = 0; c < names.size(); ++c) {
            block += ',';
            appendFixed(loggerValue(c, k, noise), 1);
        }
        block += '\n';
        if (block.size() > (1 << 20)) {
            ASSERT_EQ(file.write(block), block.size());
            block.clear();
        }
    }
    ASSERT_EQ(file.write(block), block.size());
}

// The message of the file refused by the memory check, or an empty text when it is read, with
// `available` bytes of memory said to be available.
QString memoryCheckOf(QString const& path, qint64 available)
{
    AvailableMemoryOverride const memory(available);
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
    try {
        JyxReference<Store> const store
            = ImportDriver().parseFile(path, sources, warnings, unmapped, JyxReference<Store>(), nullptr, nullptr);
        unmapped.clear();
        if (store)
            store->close();
    } catch (DataException const& e) {
        return e.getMessage();
    }
    return QString();
}

// The memory check asks at least what the import of the file took at its peak (MiB).
void expectCheckCovers(QString const& path, double peakGrowthMiB)
{
    if (peakGrowthMiB < 0)
        return;
    qint64 const took = qint64(peakGrowthMiB * 1024 * 1024);
    EXPECT_EQ(memoryCheckOf(path, took - 1).toStdString(), notEnoughMemoryMessage().toStdString())
        << "peak " << peakGrowthMiB << " MiB";
}

struct Imported
{
    int channelsWithData = 0;
    int samplesOfFirst = 0;
    // The unmapped channels and their samples in all.
    int unmapped = 0;
    qint64 unmappedSamples = 0;
    double seriesMiB = 0;
    double peakGrowthMiB = 0;
};

// Imports the file as the import window does (no user store) and closes the scratch store.
Imported import(QString const& path, QByteArray const& firstChannel)
{
    Imported result;
    releaseFreedMemory();
    double const before = statusMiB("VmRSS:");
    bool const peakKnown = resetPeak();
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
    JyxReference<Store> store
        = ImportDriver().parseFile(path, sources, warnings, unmapped, JyxReference<Store>(), nullptr, nullptr);
    result.peakGrowthMiB = peakKnown ? statusMiB("VmHWM:") - before : -1;
    RunList const runs = store->getRunsOfAllParsers();
    EXPECT_EQ(runs.size(), 1);
    if (runs.size() == 1) {
        // Each series read once, and dropped again.
        LoadedSeriesRelease const release;
        JyxReference<Run> const run = runs.first();
        qint64 samples = 0;
        for (JyxReference<Channel> const& channel : run->getChannelsWithData()) {
            ++result.channelsWithData;
            samples += run->getData(channel, false)->getRawValues().size();
        }
        QString const name = QString::fromUtf8(firstChannel);
        JyxReference<Channel> const channel = store->getChannelByAIMId(AIMChannels::getIdFromName(name), name);
        result.samplesOfFirst = run->getData(channel, false)->getRawValues().size();
        result.seriesMiB = double(samples) * sizeof(Measurement) / (1024.0 * 1024.0);
    }
    EXPECT_EQ(unmapped.size(), 1);
    for (ParserUnmappedData const& data : unmapped) {
        for (ParserSrcChannelInfo const& channel : data.channels) {
            ++result.unmapped;
            result.unmappedSamples += channel.sampleCount();
        }
    }
    unmapped.clear();
    store->close();
    store = JyxReference<Store>();
    releaseFreedMemory();
    return result;
}

// The hour and the four hours of a car logger as DRK files: read whole, every channel stored,
// at a peak of little more than the series themselves.
TEST(LongSessions, DrkFilesOfAnHourAndFourHoursOfSixtyChannelsAt100Hz)
{
    if (!releaseBuild())
        GTEST_SKIP() << "runs in the release check (tests/release)";
    int known = 0;
    QList<QByteArray> const names = channelNames(&known);
    for (int const minutes : {60, 240}) {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        QString const path = folder.filePath(QString("session%1.drk").arg(minutes));
        QElapsedTimer timer;
        timer.start();
        writeSession(path, names, minutes);
        qint64 const written = timer.restart();
        Imported const imported = import(path, names.first());
        qint64 const importing = timer.elapsed();
        qint64 const samples = qint64(minutes) * 60 * RATE;
        EXPECT_EQ(imported.samplesOfFirst, samples) << minutes;
        // The channels of the AiM table, the four GPS series and the series the import derives;
        // the others with all their samples, for manual mapping.
        EXPECT_GE(imported.channelsWithData, known + 4) << minutes;
        EXPECT_EQ(imported.unmapped, CHANNELS - known) << minutes;
        EXPECT_EQ(imported.unmappedSamples, (CHANNELS - known) * samples) << minutes;
        double const channelMiB = double(CHANNELS) * samples * sizeof(Measurement) / (1024.0 * 1024.0);
        std::printf("DRK %d min: %.1f MB file written in %lld ms, imported in %lld ms; %.0f MiB of the channels' "
                    "series (%.0f MiB stored with GPS and derived); peak growth %.0f MiB = %.2f x the channels' "
                    "series\n",
            minutes, QFileInfo(path).size() / 1e6, written, importing, channelMiB, imported.seriesMiB,
            imported.peakGrowthMiB, imported.peakGrowthMiB / channelMiB);
        // Little more than the series themselves, and within what the reader asks of the system.
        if (imported.peakGrowthMiB >= 0) {
            EXPECT_LT(imported.peakGrowthMiB, double(samples) * CHANNELS * DRK_IMPORT_BYTES_PER_SAMPLE / 1048576.0)
                << minutes;
        }
        expectCheckCovers(path, imported.peakGrowthMiB);
        EXPECT_TRUE(QDir(importTemporaryFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
}

// The longest series of a real recording, a channel at 1 kHz for four hours (14.4 million
// samples), and a crafted channel of 60 million at 10 ms: what the import holds to write and read
// back one long series is asked for ahead.
TEST(LongSessions, OneLongChannelIsAskedForWithItsWriteAndReadBack)
{
    if (!releaseBuild())
        GTEST_SKIP() << "runs in the release check (tests/release)";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    qint64 const samples = qint64(4) * 3600 * 1000;
    QString const path = folder.filePath("kilohertz.drk");
    {
        drk::Session session;
        drk::Channel channel;
        channel.name = "Speed";
        channel.period = 8; // 1 ms
        channel.conversion = 92;
        channel.countGiven = true;
        channel.count = qint32(samples);
        session.channels.append(channel);
        session.laps.append(drk::Lap{92000, 0, 0, 0});
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(drk::drkImage(session)), drk::drkImage(session).size());
        quint32 noise = 1;
        QVector<qint16> values(static_cast<int>(samples));
        for (qint64 k = 0; k < samples; ++k)
            values[int(k)] = loggerValue(0, k / 10, noise);
        QByteArray const bytes = drk::sampleArray(values);
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    Imported const imported = import(path, "Speed");
    EXPECT_EQ(imported.samplesOfFirst, samples);
    std::printf("DRK of one channel at 1 kHz for 4 hours: peak growth %.0f MiB = %.1f bytes a sample\n",
        imported.peakGrowthMiB, imported.peakGrowthMiB * 1048576.0 / double(samples));
    expectCheckCovers(path, imported.peakGrowthMiB);
    QFile::remove(path);

    // 60,000,000 samples, all 0: refused at once where 2 GiB are available.
    QString const crafted = folder.filePath("crafted.drk");
    {
        drk::Session session;
        drk::Channel channel;
        channel.name = "GPS Speed";
        channel.countGiven = true;
        channel.count = 60000000;
        session.channels.append(channel);
        session.laps.append(drk::Lap{60000, 0, 0, 0});
        QFile file(crafted);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(drk::drkImage(session)), drk::drkImage(session).size());
        QByteArray const zeros(1 << 20, '\0');
        for (qint64 left = qint64(channel.count) * 2; left > 0; left -= zeros.size())
            ASSERT_GT(file.write(zeros.constData(), std::min<qint64>(left, zeros.size())), 0);
    }
    releaseFreedMemory();
    double const before = statusMiB("VmRSS:");
    bool const peakKnown = resetPeak();
    EXPECT_EQ(memoryCheckOf(crafted, qint64(2) << 30).toStdString(), notEnoughMemoryMessage().toStdString());
    if (peakKnown) {
        EXPECT_LT(statusMiB("VmHWM:") - before, 64.0);
    }
}

// The hour as an AiM CSV export: 360,000 rows of 60 channels, 21.6 million values.
TEST(LongSessions, CsvExportOfAnHourOfSixtyChannelsAt100Hz)
{
    if (!releaseBuild())
        GTEST_SKIP() << "runs in the release check (tests/release)";
    int known = 0;
    QList<QByteArray> const names = channelNames(&known);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString const path = folder.filePath("session.csv");
    QElapsedTimer timer;
    timer.start();
    writeExport(path, names, 60);
    qint64 const written = timer.restart();
    Imported const imported = import(path, names.first());
    qint64 const importing = timer.elapsed();
    EXPECT_EQ(imported.samplesOfFirst, 60 * 60 * RATE);
    EXPECT_GE(imported.channelsWithData, known);
    EXPECT_EQ(imported.unmapped, CHANNELS - known);
    EXPECT_EQ(imported.unmappedSamples, (CHANNELS - known) * 60 * 60 * RATE);
    std::printf("CSV 60 min: %.1f MB file written in %lld ms, imported in %lld ms; %.0f MiB of series stored; peak "
                "growth %.0f MiB\n",
        QFileInfo(path).size() / 1e6, written, importing, imported.seriesMiB, imported.peakGrowthMiB);
    expectCheckCovers(path, imported.peakGrowthMiB);
}

} // namespace

} // namespace long_sessions_test
