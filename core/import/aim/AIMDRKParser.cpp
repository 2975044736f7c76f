#include "import/aim/AIMDRKParser.h"
#include "import/framework/ImportDriver.h"
#include "import/framework/ImportTexts.h"
#include "import/framework/ScratchStoreCloser.h"

#include "import/aim/DRKFileRecords.h"
#include "import/channels/AIMChannels.h"

#include "model/entities/Lap.h"
#include "model/entities/LastSample.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/Data.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteData.h"
#include "store/rows/SqliteRun.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFileInfo>

#include <climits>
#include <cstring>
#include <memory>
#include <optional>

QDir const AIMDRKParser::defaultDir(QStringLiteral("C:/AIM_SPORT/RaceStudio2/DATA"));

namespace {

// The one split time of the hidden lap of a session without lap records.
constexpr qint64 EMPTY_LAP_TIME = 100000;

// Samples converted between two checks whether a progress report is due (a few ms): the file is
// read by then, but a long session's conversion takes seconds, during which the window is served
// and the import can be cancelled.
constexpr int PROGRESS_CHECK_SAMPLES = 1 << 16;

// Where each step of a parse ends, as a share of its progress (an hour of 60 channels at 100 Hz
// spends about a fifth of its parse reading the DRK file and three quarters converting and
// storing its samples): reading the DRK file, reading the GPK file, converting the samples; the
// GPS series, the laps and the checksums take the rest.
constexpr double READ_END = 0.2;
constexpr double GPK_END = 0.22;
constexpr double CONVERSION_END = 0.97;

// The lap times of the lap records, ordered by key (a later record of the same key replaces the
// earlier one), with a progress report at every record where one is due. Refuses the file when
// the laps add up to more than a session can hold, before their sum could overflow.
QList<qint64> lapTimes(QList<GGXRecord> const& records, Parser::FileWithProgressReport& file)
{
    QMap<qint64, qint64> byKey;
    for (GGXRecord const& record : records) {
        byKey.insert(record.orderKey(), qint64(record.lapTimeMilliseconds()) * TD_ONE_MSECOND);
        file.reportProgressIfDue();
    }
    QList<qint64> const times = byKey.values();
    if (Lap::lapTimeWithin(times, TD_MAX_SESSION_TIME) < 0)
        throw DataException(drkLapsTooLongMessage(), 0);
    return times;
}

// The sum of the times from `from` on (their whole sum is within a session's time).
qint64 timeFrom(QList<qint64> const& times, int from)
{
    qint64 sum = 0;
    for (int i = from; i < times.size(); ++i)
        sum += times.at(i);
    return sum;
}

// Makes the laps of the lap times in one go, as far as the data that end at `dataEnd` (0: none)
// and a session hold them: the laps that start at or after the last sample become one lap (the
// import ends the laps with the data, which removes it, its time still telling how far the file
// falls short); past the laps a session holds, the time of the others goes to the last one made.
// Without lap records the run gets one hidden lap of EMPTY_LAP_TIME.
void buildLaps(JyxReference<Run> const& run, QList<qint64> times, qint64 dataEnd,
    Parser::FileWithProgressReport& file)
{
    if (dataEnd > 0) {
        int after = 0;
        for (qint64 start = 0; after < times.size() && start < dataEnd; ++after)
            start += times.at(after);
        if (after < times.size() - 1) {
            qint64 const rest = timeFrom(times, after);
            times = times.mid(0, after);
            times.append(rest);
        }
    }
    if (times.size() > SqliteRun::MAX_LAPS) {
        qint64 const rest = timeFrom(times, SqliteRun::MAX_LAPS);
        times = times.mid(0, SqliteRun::MAX_LAPS);
        times.last() += rest;
    }
    QList<QList<qint64>> splitTimes;
    splitTimes.reserve(times.size());
    for (qint64 const time : qAsConst(times)) {
        splitTimes.append(QList<qint64>{time});
        file.reportProgressIfDue();
    }
    if (!splitTimes.isEmpty()) {
        LapList const laps = run->newLapsWithSplitTimes(splitTimes);
        if (laps.isEmpty())
            throw StoreException(QStringLiteral("Unable to find valid lap on run"));
        // A store that holds fewer laps: the time of the others goes to the last one made.
        if (laps.size() < times.size())
            laps.last()->appendSplitTime(timeFrom(times, laps.size()));
    }

    if (run->getLapCount() == 0) {
        JyxReference<Lap> const lap = run->newFirstLap();
        lap->appendSplitTime(EMPTY_LAP_TIME);
        lap->setHidden(true);
        lap->setIsFullLap(false);
    }
}

// The first lap is the out lap; of two laps or more the first and the last are hidden, the last
// the in lap.
void markLaps(JyxReference<Run> const& run)
{
    JyxReference<Lap> const first = run->getFirstLap();
    first->setLapType(Lap::OUT_LAP);
    first->setIsFullLap(false);
    if (run->getLapCount() >= 2) {
        first->setHidden(true);
        JyxReference<Lap> const last = run->getLastLap();
        last->setLapType(Lap::IN_LAP);
        last->setIsFullLap(false);
        last->setHidden(true);
    }
}

// The AiM id's correction of a scaled value into the channel's stored unit.
class UnitCorrection
{
public:
    UnitCorrection(int id, Channel::Type type)
    {
        if (id == 53 || id == 54 || id == 55) {
            m_from = Unit::getSpecificUnit(Unit::METER_PER_SECOND_SQUARED);
            m_to = Unit::getSpecificUnit(Unit::GRAVITY);
        } else if (Channel::getRatioTypes().contains(type)) {
            m_ratio = true;
        } else if (id == 30) {
            m_from = Unit::getSpecificUnit(Unit::MILLIMETER);
            m_to = Unit::getSpecificUnit(Unit::METERS);
        }
    }
    double operator()(double value) const
    {
        if (m_ratio)
            return value / 100.0;
        if (m_from)
            return m_from->convertTo(m_to, value);
        return value;
    }

private:
    Unit const* m_from = nullptr;
    Unit const* m_to = nullptr;
    bool m_ratio = false;
};

bool isNeverStored(Channel::Type type)
{
    return type == Channel::TYPE_NONE || type == Channel::TYPE_DISTANCE || type == Channel::TYPE_GPS_DISTANCE
        || type == Channel::TYPE_TIME;
}

void storeSeries(JyxReference<Run> const& run, JyxReference<Channel> const& channel, QVector<Measurement> const& samples)
{
    if (!channel || run->getData(channel, false))
        return;
    run->newData(channel, false)->setRawValues(samples);
}

} // namespace

AIMDRKParser::~AIMDRKParser() = default;

QList<QPair<QString, QString>> AIMDRKParser::getFileTypes() const
{
    return {qMakePair(QStringLiteral(".drk"), tr("AIM DRK file"))};
}

bool AIMDRKParser::parsesExtension(QString const& extension) const
{
    return extension.toLower() == QLatin1String(".drk");
}

ParserType AIMDRKParser::getType() const
{
    return PARSER_TYPE_AIM_DRK;
}

QMap<int, JyxReference<Channel>> AIMDRKParser::getChannelMap(ChannelSet const& channels) const
{
    QMap<int, JyxReference<Channel>> map;
    for (JyxReference<Channel> const& channel : channels) {
        int const id = channel->getAIMChannelId();
        if (id != 0)
            map.insert(id, channel);
    }
    return map;
}

JyxReference<Store> AIMDRKParser::newScratchStore() const
{
    return SqliteStore::getStore(true);
}

QString AIMDRKParser::findGPKFile(QString const& drkFileName)
{
    if (drkFileName.size() < 3)
        return QString();
    QString const expected = drkFileName.left(drkFileName.size() - 3) + QLatin1String("gpk");
    QFileInfo const info(expected);
    if (info.exists())
        return expected;
    // Loggers and copies to other file systems may write the extension in capitals.
    QString const name = info.fileName();
    QString const stem = name.left(name.size() - 3);
    QDir const folder = info.absoluteDir();
    QStringList const candidates = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (QString const& candidate : candidates) {
        if (candidate.size() == name.size() && candidate.startsWith(stem)
            && candidate.rightRef(3).compare(QLatin1String("gpk"), Qt::CaseInsensitive) == 0) {
            return info.dir().filePath(candidate);
        }
    }
    return QString();
}

JyxReference<Store> AIMDRKParser::parseFile(QString const& fileName, QList<QString>& sourceFiles,
    QMap<int, JyxReference<Channel>> const& channelMap, QMap<QString, QStringList>& warnings,
    QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData, QObject* progressReceiver,
    char const* progressMember) const
{
    std::optional<ProgressPart> step(std::in_place, 0.0, READ_END);
    FileWithProgressReport drkFile(fileName, progressReceiver, progressMember);
    if (std::function<qint64()> clock = progressClock())
        drkFile.setProgressClock(std::move(clock));
    if (!drkFile.open(QIODevice::ReadOnly))
        throw DataException(tr("I'm sorry. I could not open that file."), 0);
    QDataStream drkStream(&drkFile);
    if (drkStream.status() != QDataStream::Ok)
        throw DataException(tr("I'm sorry. I could not open that file."), 0);
    sourceFiles.append(fileName);

    DRKFileRecords records;
    records.path = fileName;
    readInDRKFileRecords(records, drkStream);
    fileRecognised();
    QStringList drkWarnings;

    // The companion GPK file; every failure of it is a warning only.
    step.emplace(READ_END, GPK_END);
    QString const gpkPath = findGPKFile(fileName);
    std::unique_ptr<FileWithProgressReport> gpkFile;
    GPKFileRecords gps;
    if (gpkPath.isEmpty()) {
        drkWarnings.append(tr("I could not find an associated GPK file. The GPK file contains the GPS data and is "
                              "required for calculating lap times based on GPS."));
    } else {
        gpkFile.reset(new FileWithProgressReport(gpkPath, progressReceiver, progressMember));
        bool opened = gpkFile->open(QIODevice::ReadOnly);
        std::unique_ptr<QDataStream> gpkStream;
        if (opened) {
            gpkStream.reset(new QDataStream(gpkFile.get()));
            opened = gpkStream->status() == QDataStream::Ok;
        }
        if (!opened) {
            warnings.insert(gpkPath, {tr("I found an associated GPK file, but could not open it.")});
            gpkStream.reset();
            gpkFile.reset();
        } else {
            sourceFiles.append(gpkPath);
            gps.path = gpkPath;
            try {
                readInGPKFileRecords(gps, *gpkStream);
            } catch (DataException const&) {
                warnings.insert(gpkPath, {tr("I found an associated GPK file, but could not read it.")});
                gps.psol.clear();
            }
        }
    }

    JyxReference<Store> const store = newScratchStore();
    ScratchStoreCloser closer(store);
    ChannelList userChannels;
    for (JyxReference<Channel> const& channel : channelMap)
        userChannels.append(channel);
    store->importChannels(userChannels);

    ParserUnmappedData unmapped;
    unmapped.parserType = getType();

    // The samples to convert, for the progress of converting them.
    step.emplace(GPK_END, CONVERSION_END);
    ProgressReport conversion(progressReceiver, progressMember);
    if (std::function<qint64()> clock = progressClock())
        conversion.setClock(std::move(clock));
    QVector<qint64> samplesBefore; // of the channels before each one
    qint64 samplesToConvert = 0;
    for (QVector<short> const& raw : records.samples) {
        samplesBefore.append(samplesToConvert);
        samplesToConvert += raw.size();
    }
    int channelIndex = 0;
    auto const reportConversionIfDue = [&](int k) {
        qint64 const done = samplesBefore.value(channelIndex) + k;
        conversion.reportIfDue(samplesToConvert > 0 ? int(done * 65536 / samplesToConvert) : 0);
    };

    JyxReference<Run> const run = store->newRun();
    run->setStartTime(parseDRKSessionDateTime(records.rdx.dateTimeText()));
    if (!run->getStartTime().isValid())
        run->setStartTime(QDateTime::currentDateTime());

    PPXRecord const& texts = records.ppx;
    setTrack(store, run, texts.trackName());
    setDriver(store, run, texts.driverName());
    setVehicle(store, run, texts.vehicleName());
    run->setName(texts.sessionName());
    QStringList notes;
    if (!texts.firstNote().isEmpty())
        notes.append(texts.firstNote());
    if (!texts.secondNote().isEmpty())
        notes.append(texts.secondNote());
    if (!texts.championship().isEmpty())
        notes.append(tr("Championship: %1").arg(texts.championship()));
    run->setNotes(notes.join(QLatin1String("\n\n")));

    QList<qint64> const times = lapTimes(records.ggx, drkFile);
    records.ggx.clear();

    for (int i = 0; i < records.mmx.size(); ++i) {
        MMXRecord const& record = records.mmx.at(i);
        channelIndex = i;
        if (!record.secondText().isEmpty())
            continue;
        QString const name = record.channelName();
        qint64 const period = getDRKSamplePeriod(record.periodCode());
        if (period <= 0 || period == TD_INVALID) {
            throw DataException(
                QStringLiteral("Invalid period %1 for channel %2").arg(QString::number(period), name), 0);
        }
        // The raw array is dropped as soon as it is converted.
        QVector<short> const raw = std::move(records.samples[i]);
        records.samples[i] = QVector<short>();
        if (raw.size() < record.sampleCount()) {
            drkWarnings.append(tr("The channel %1 ends early: the file holds %2 of its %3 samples.")
                                   .arg(name)
                                   .arg(raw.size())
                                   .arg(record.sampleCount()));
        }

        AIMChannels::AIMChannelId const id = AIMChannels::getIdFromName(name);
        Channel::Type const type = id != AIMChannels::AIM_UNKNOWN ? AIMChannels::getChannelType(id) : Channel::TYPE_NONE;
        if (id != AIMChannels::AIM_UNKNOWN && isNeverStored(type))
            continue;
        JyxReference<Channel> channel;
        if (id != AIMChannels::AIM_UNKNOWN) {
            channel = store->getChannelByAIMId(id, name);
            if (!channel || run->getData(channel, false))
                continue;
        }

        // A channel is stored as one series, which holds no more than the store keeps in a value.
        if (raw.size() > Parser::MAX_SERIES_SAMPLES)
            throw DataException(drkChannelTooLongMessage(name), 0);

        DRKSampleScale const scale(record);
        UnitCorrection const correct(id, type);
        auto const sampleAt = [&](int k) {
            return Measurement(qint64(k) * period, correct(scale.scaledValue(raw.at(k))));
        };
        if (id != AIMChannels::AIM_UNKNOWN && !raw.isEmpty()) {
            // A store row takes the series in its own encoding, built in place from the raw
            // values (the times rise strictly): the row keeps no decoded copy beside its blob, so
            // a run of many long channels is held once, not twice, until it is imported.
            JyxReference<Data> const data = run->newData(channel, false);
            if (JyxReference<SqliteData> const row = data.dynamicCast<SqliteData>()) {
                int constexpr HEADER = SqliteData::MEASUREMENTS_HEADER_BYTES;
                static_assert(HEADER + Parser::MAX_SERIES_SAMPLES * qint64(sizeof(Measurement)) <= INT_MAX,
                    "a series' encoding fits a QByteArray");
                qint64 const size = HEADER + qint64(raw.size()) * qint64(sizeof(Measurement));
                QByteArray local;
                QByteArray& buffer = size <= SqliteData::REUSED_ENCODING_BYTES ? SqliteData::reusedEncoding() : local;
                buffer.resize(int(size));
                char* out = buffer.data() + HEADER;
                for (int k = 0; k < raw.size(); ++k, out += sizeof(Measurement)) {
                    if ((k & (PROGRESS_CHECK_SAMPLES - 1)) == PROGRESS_CHECK_SAMPLES - 1)
                        reportConversionIfDue(k);
                    Measurement const sample = sampleAt(k);
                    std::memcpy(out, &sample, sizeof sample);
                }
                // A long series takes the database a while to write: it writes on a thread of its
                // own while the progress is reported (and a cancel asked for).
                SqliteData::WriteRunner runner;
                if (size > SqliteData::LONG_WRITE_BYTES) {
                    int const converted = int((samplesBefore.value(i) + raw.size()) * 65536 / samplesToConvert);
                    runner = [&conversion, converted](std::function<void()> const& write, std::function<void()> const& stop) {
                        runReporting(write, conversion, converted, stop);
                    };
                }
                row->setEncodedValues(buffer, raw.size(), nullptr, QDateTime::currentDateTime(), runner);
                continue;
            }
        }
        QVector<Measurement> samples(raw.size());
        Measurement* out = samples.data();
        for (int k = 0; k < raw.size(); ++k) {
            if ((k & (PROGRESS_CHECK_SAMPLES - 1)) == PROGRESS_CHECK_SAMPLES - 1)
                reportConversionIfDue(k);
            out[k] = sampleAt(k);
        }

        if (id == AIMChannels::AIM_UNKNOWN)
            unmapped.channels.insert(name, ParserSrcChannelInfo(name, name, samples));
        else
            run->newData(channel, false)->setRawValues(samples);
    }

    step.emplace(CONVERSION_END, 1.0);
    if (!gps.psol.isEmpty()) {
        DRKGPSSeries const series = decodeGPKSolutions(gps);
        storeSeries(run, store->getChannelByAIMId(15, QStringLiteral("Latitude")), series.latitude);
        storeSeries(run, store->getChannelByAIMId(16, QStringLiteral("Longitude")), series.longitude);
        storeSeries(run, store->getChannelByAIMId(17, QStringLiteral("Altitude")), series.altitude);
        storeSeries(run, store->getChannelByAIMId(8, QStringLiteral("GPS Speed")), series.speed);
    }

    buildLaps(run, times, lastSampleTime(*run), drkFile);
    // Lap records past the last sample (a file cut short) end no lap.
    if (qint64 const beyond = endLapsWithData(*run)) {
        drkWarnings.append(tr("This file ends %1 s before its lap records.")
                               .arg(QString::number(double(beyond) / double(TD_ONE_SECOND), 'f', 3)));
    }
    markLaps(run);

    QList<QFile*> files{&drkFile};
    if (gpkFile)
        files.append(gpkFile.get());
    setChecksums(files, store);

    // The parse is done: the last report fills its range.
    conversion.report(65536);

    if (!drkWarnings.isEmpty())
        warnings.insert(fileName, drkWarnings);
    unmappedData.insert(run, unmapped);
    closer.release();
    return store;
}
