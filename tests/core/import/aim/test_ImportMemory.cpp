// The memory of a long import: a DRK file of 30 channels over 15 minutes at 100 Hz (41 MiB of
// series) goes through the import driver in a process of its own, and once its scratch store is
// gone the process is back within a few MiB of where it started. A process that kept what the
// import freed (for the next import) stays a few times the series up.
//
// In a sanitizer build the sanitizer's allocator stands in for the C library's: freed blocks wait
// in its quarantine and their pages stay, so there too the resident size shows whether the
// memory went back. The peak is checked only in a plain build, where it is the import's own; in
// every build, that the import's preparation of the run left no more than a few series loaded
// beside their stored copies (the end of its data once loaded every series of the run).

#include "support_DrkImage.h"
#include "support_ProcessMemory.h"

#include "import/channels/AIMChannels.h"
#include "import/channels/LoggerChannelTableSetup.h"
#include "import/framework/ImportDriver.h"
#include "model/platform/LargeBuffers.h"
#include "model/values/Data.h"
#include "store/rows/SqliteData.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace drk = pellwick::test::drk;

namespace {

using pellwick::test::memory::resetPeak;
using pellwick::test::memory::statusMiB;

// Names of AiM channels that are stored as they are read (no time, distance or GPS channels).
QList<QByteArray> storedChannelNames(int count)
{
    QList<QByteArray> names;
    for (AIMChannels::ChannelRow const& row : AIMChannels::channelRows()) {
        if (names.size() == count)
            break;
        int const id = int(row.id);
        if (row.type == Channel::TYPE_NONE || row.type == Channel::TYPE_TIME || row.type == Channel::TYPE_DISTANCE
            || row.type == Channel::TYPE_GPS_DISTANCE || row.names.isEmpty() || id == 8 || (id >= 15 && id <= 17))
            continue;
        names.append(row.names.first().toUtf8());
    }
    return names;
}

// Writes the DRK file: the records, then each channel's samples. No GPK companion (a warning).
void writeDrk(QString const& path, QList<QByteArray> const& names, int samples)
{
    drk::Session session;
    for (QByteArray const& name : names) {
        drk::Channel channel;
        channel.name = name;
        channel.period = 5; // 10 ms
        channel.conversion = 92;
        channel.countGiven = true;
        channel.count = samples;
        session.channels.append(channel);
    }
    for (int lap = 0; lap < 20; ++lap)
        session.laps.append(drk::Lap{60000, lap, 0, 0});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(drk::drkImage(session));
    QVector<qint16> values(samples);
    for (int c = 0; c < names.size(); ++c) {
        for (int k = 0; k < samples; ++k)
            values[k] = qint16((k * 7 + c * 131) % 2000);
        file.write(drk::sampleArray(values));
    }
}

// Imports the file through the import driver as the program does and closes the scratch store
// (the import window's end); returns the samples of the named channel's series. `loadedBytes`,
// when given, gets the bytes of the series held loaded when the driver handed the store over.
int importAndClose(QString const& path, QByteArray const& channelName, qint64* loadedBytes = nullptr)
{
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
    JyxReference<Store> const store
        = ImportDriver().parseFile(path, sources, warnings, unmapped, JyxReference<Store>(), nullptr, nullptr);
    if (!store)
        return -1;
    if (loadedBytes)
        *loadedBytes = SqliteData::bytesWithValues();
    int samples = -1;
    RunList const runs = store->getRunsOfAllParsers();
    QString const name = QString::fromUtf8(channelName);
    if (runs.size() == 1) {
        JyxReference<Channel> const channel = store->getChannelByAIMId(AIMChannels::getIdFromName(name), name);
        if (JyxReference<Data> const data = runs.first()->getData(channel, false))
            samples = data->getRawValues().size();
    }
    store->close();
    return samples;
}

} // namespace

TEST(ImportMemory, ALongImportGivesItsMemoryBackWhenItsStoreGoes)
{
    installLoggerChannelTables();
    int const channels = 30;
    int const samples = 15 * 60 * 100;
    double const seriesMiB = double(channels) * samples * sizeof(Measurement) / (1024.0 * 1024.0);
    QList<QByteArray> const names = storedChannelNames(channels);
    ASSERT_EQ(names.size(), channels);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString const path = folder.filePath(QStringLiteral("long.drk"));
    writeDrk(path, names, samples);

    // A first small import settles what every import loads once (channel tables, prepared
    // queries, the encoding buffer).
    QString const small = folder.filePath(QStringLiteral("small.drk"));
    writeDrk(small, names.mid(0, 2), 1000);
    ASSERT_EQ(importAndClose(small, names.first()), 1000);
    releaseFreedMemory();
    double const before = statusMiB("VmRSS:");
    ASSERT_GT(before, 0);
    bool const peakKnown = resetPeak();
    int const releases = freedMemoryReleases();

    qint64 loadedBytes = -1;
    EXPECT_EQ(importAndClose(path, names.first(), &loadedBytes), samples);
    // The run's preparation reads a few series (GPS, speed), not every stored one: the rest stay
    // in their stored encoding only, whatever the allocator.
    EXPECT_LT(loadedBytes, qint64(seriesMiB * 1024 * 1024) / 4) << "of " << seriesMiB << " MiB of series";

    double const after = statusMiB("VmRSS:");
    double const peak = statusMiB("VmHWM:");
    // The import held its series at some point: the test measures something.
    if (peakKnown) {
        EXPECT_GT(peak - before, seriesMiB * 0.8) << "peak " << peak << " MiB, before " << before << " MiB";
    }
    EXPECT_GT(freedMemoryReleases(), releases);
    EXPECT_LT(after - before, 32.0) << "before " << before << " MiB, after " << after << " MiB, peak " << peak
                                    << " MiB, series " << seriesMiB << " MiB";
#if !defined(__SANITIZE_ADDRESS__)
    // The series are held once while the run waits to be imported, not decoded beside their
    // stored copies.
    if (peakKnown) {
        EXPECT_LT(peak - before, seriesMiB * 1.5) << "peak " << peak << " MiB, before " << before << " MiB";
    }
#endif
}
