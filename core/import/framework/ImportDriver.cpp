#include "import/framework/ImportDriver.h"

#include "import/framework/ImportTexts.h"
#include "import/framework/ScratchStoreCloser.h"

#include "import/framework/GzipInflater.h"
#include "import/framework/ImportedFiles.h"
#include "import/framework/OutLapLining.h"
#include "import/framework/ParserRegistry.h"

#include "model/entities/Lap.h"
#include "model/entities/LastSample.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/foundation/Exception.h"
#include "model/platform/AvailableMemory.h"
#include "model/platform/ScratchFolder.h"
#include "model/values/Data.h"
#include "store/rows/SqliteData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <limits>
#include <new>
#include <optional>
#include <system_error>

namespace {

DataException unrecognisedFile()
{
    return DataException(tr("I don't recognize this file type."), 8);
}

// A gzip-compressed file's name ends in ".gz", in any letter case.
bool isCompressedName(QString const& name)
{
    return Parser::hasExtension(name, QStringLiteral(".gz"));
}

// The parser's share of an import's progress; preparing the parsed runs takes the rest (an hour
// of 60 channels at 100 Hz from an AiM logger spends about a third of its import there).
constexpr double PARSE_SHARE = 0.7;
// Inflating a compressed file's share of its import; reading what it inflated to takes the rest
// (an hour's DRK inflates in a tenth of the time its reading takes).
constexpr double INFLATE_SHARE = 0.1;

// Where each step of preparing one run ends, as a share of that run's preparation: reading the
// series it reads whole, the search for stray GPS fixes, the distance from speed, the GPS
// accelerations, the out laps lined up with the full laps, the GPS quality and the layout found
// by it (the hour above spends most of its preparation in the first two).
constexpr double SERIES_LOADED = 0.25;
constexpr double GPS_CLEANED = 0.6;
constexpr double DISTANCE_ADDED = 0.7;
constexpr double ACCELERATIONS_ADDED = 0.8;
constexpr double OUT_LAPS_LINED = 0.83;
constexpr double GPS_JUDGED = 0.9;
constexpr double LAYOUT_FOUND = 0.95;

// The types of the series that the preparation reads whole, the first of each: the coordinates of
// the GPS clean-up and position, the speeds of the distances and GPS accelerations.
Channel::Type const SERIES_READ_WHOLE[] = {
    Channel::TYPE_LATITUDE, Channel::TYPE_LONGITUDE, Channel::TYPE_SPEED, Channel::TYPE_GPS_SPEED};

// Loads the run's series that the preparation reads whole, a piece at a time, telling `loaded` the
// share of their samples read: the steps find them loaded, and a long one is read with reports.
// The handles keep them loaded while they are held.
QList<JyxReference<Data>> loadSeriesReadWhole(Run& run, std::function<void(double)> const& loaded)
{
    ChannelSet const channels = run.getChannelsWithData();
    QList<JyxReference<SqliteData>> rows;
    QList<qint64> counts;
    qint64 total = 0;
    for (Channel::Type const type : SERIES_READ_WHOLE) {
        JyxReference<Channel> const channel = channels.getFirstChannelWithType(type);
        JyxReference<SqliteData> const row
            = channel ? run.getData(channel, false).dynamicCast<SqliteData>() : JyxReference<SqliteData>();
        if (!row)
            continue;
        rows.append(row);
        counts.append(row->count());
        total += counts.constLast();
    }
    QList<JyxReference<Data>> held;
    qint64 before = 0;
    for (int i = 0; i < rows.size(); ++i) {
        rows.at(i)->loadValues([&](double share) {
            loaded(total > 0 ? (double(before) + share * double(counts.at(i))) / double(total) : 1.0);
        });
        before += counts.at(i);
        held.append(rows.at(i));
    }
    return held;
}

// Runs a function when the scope ends, however it ends.
class ScopeExit
{
public:
    explicit ScopeExit(std::function<void()> function)
        : m_function(std::move(function))
    {
    }
    ~ScopeExit()
    {
        if (m_function)
            m_function();
    }
    ScopeExit(ScopeExit const&) = delete;
    ScopeExit& operator=(ScopeExit const&) = delete;
    void release() { m_function = nullptr; }

private:
    std::function<void()> m_function;
};

// The files beside the original that a parser may read with the inflated file: those of the
// same base name. A plain one is linked; a compressed one is deferred to the scope, which
// inflates it only when a parser opens it (telling `progress`), its bytes added to the budget's
// original bytes. Returns the temporary paths mapped to the originals they stand for.
QMap<QString, QString> provideCompanions(QFileInfo const& original, QString const& innerName, QDir const& folder,
    Parser::CompanionScope& scope, GzipInflater::Budget& budget, GzipInflater::Progress const& progress)
{
    QMap<QString, QString> companions;
    QString const baseName = QFileInfo(innerName).baseName();
    if (baseName.isEmpty())
        return companions;
    QFileInfoList const siblings = original.absoluteDir().entryInfoList(QDir::Files | QDir::Hidden);
    for (QFileInfo const& sibling : siblings) {
        if (sibling.baseName() != baseName || sibling.fileName() == original.fileName())
            continue;
        QString name = sibling.fileName();
        bool const compressed = isCompressedName(name);
        if (compressed)
            name.chop(3);
        if (name.isEmpty() || name == innerName || companions.values().contains(sibling.absoluteFilePath()))
            continue;
        QString const path = folder.filePath(name);
        if (QFileInfo::exists(path))
            continue;
        bool const provided = compressed ? scope.defer(path, sibling.absoluteFilePath(), progress)
                                         : QFile::link(sibling.absoluteFilePath(), path);
        if (!provided)
            continue;
        companions.insert(path, sibling.absoluteFilePath());
        if (compressed)
            budget.originalBytes += sibling.size();
    }
    return companions;
}

// Polls `done` every few milliseconds, reporting from `from` to `to` by `share` when due. A report
// that throws (a cancel) calls `stop`; the reports go on (serving the window's events; later
// cancels are the same one) until the work has ended, and the first is thrown then.
void waitSharing(std::future<void> const& done, Parser::ProgressReport& progress, int from, int to,
    std::atomic<double> const& share, std::function<void()> const& stop)
{
    constexpr std::chrono::milliseconds POLL(5);
    std::exception_ptr cancel;
    while (done.wait_for(POLL) != std::future_status::ready) {
        try {
            double const part = std::clamp(share.load(std::memory_order_relaxed), 0.0, 1.0);
            progress.reportIfDue(from + int(part * (to - from)));
        } catch (...) {
            if (cancel)
                continue;
            cancel = std::current_exception();
            if (stop)
                stop();
        }
    }
    if (cancel)
        std::rethrow_exception(cancel);
}

} // namespace

void runReporting(std::function<void()> const& work, Parser::ProgressReport& progress, int value,
    std::function<void()> const& stop)
{
    std::atomic<double> const none{0.0};
    runReporting(work, progress, value, value, none, stop);
}

void runReporting(std::function<void()> const& work, Parser::ProgressReport& progress, int from, int to,
    std::atomic<double> const& share, std::function<void()> const& stop)
{
    if (!progress.isActive()) {
        work();
        return;
    }
    std::future<void> done;
    try {
        done = std::async(std::launch::async, work);
    } catch (std::system_error const&) {
        // No thread to be had: the work is done here, without reports.
        work();
        return;
    }
    waitSharing(done, progress, from, to, share, stop);
    done.get();
}

void waitReporting(std::future<void> const& done, Parser::ProgressReport& progress, int value,
    std::function<void()> const& stop)
{
    std::atomic<double> const none{0.0};
    waitSharing(done, progress, value, value, none, stop);
}

QString const ImportDriver::INFLATE_LIMIT_KEY = QStringLiteral("EDITION_5/maximumInflatedImportSize");

ImportDriver::ImportDriver()
    : m_parsers(getRegisteredParsers())
{
}

ImportDriver::ImportDriver(QList<Parser const*> const& parsers)
    : m_parsers(parsers)
{
}

qint64 ImportDriver::inflateLimit()
{
    bool ok = false;
    qint64 const limit = QSettings().value(INFLATE_LIMIT_KEY).toLongLong(&ok);
    return ok && limit > 0 ? limit : DEFAULT_INFLATE_LIMIT;
}

GzipInflater::Budget ImportDriver::importBudget(QString const& fileName)
{
    QStorageInfo const disk(importTemporaryFolder());
    qint64 const free = disk.isValid() ? disk.bytesAvailable() : -1;
    return GzipInflater::budgetFor(QFileInfo(fileName).size(), inflateLimit(), free);
}

JyxReference<Store> ImportDriver::parseFile(QString const& fileName, QList<QString>& sourceFiles,
    QMap<QString, QStringList>& warnings, QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData,
    JyxReference<Store> const& store, QObject* progressReceiver, char const* progressMember) const
{
    // One budget for everything the import inflates or unpacks, at whatever depth.
    GzipInflater::Budget budget = m_freeBytes
        ? GzipInflater::budgetFor(QFileInfo(fileName).size(), inflateLimit(), m_freeBytes())
        : importBudget(fileName);
    Parser::CompanionScope const import(budget);
    try {
        return parseWithin(
            budget, fileName, sourceFiles, warnings, unmappedData, store, progressReceiver, progressMember);
    } catch (std::bad_alloc const&) {
        // What the import held is given back as the exception leaves it: the program goes on.
        throw DataException(notEnoughMemoryMessage(), 0);
    }
}

JyxReference<Store> ImportDriver::parseWithin(GzipInflater::Budget& budget, QString const& fileName,
    QList<QString>& sourceFiles, QMap<QString, QStringList>& warnings,
    QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData, JyxReference<Store> const& store,
    QObject* progressReceiver, char const* progressMember) const
{
    if (!QFileInfo::exists(fileName))
        throw DataException(tr("File '%1' does not exist.").arg(fileName), 6);
    if (isCompressedName(fileName)) {
        return parseCompressed(
            budget, fileName, sourceFiles, warnings, unmappedData, store, progressReceiver, progressMember);
    }
    return parsePlain(fileName, sourceFiles, warnings, unmappedData, store, progressReceiver, progressMember);
}

JyxReference<Store> ImportDriver::parseCompressed(GzipInflater::Budget& budget, QString const& fileName,
    QList<QString>& sourceFiles, QMap<QString, QStringList>& warnings,
    QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData, JyxReference<Store> const& store,
    QObject* progressReceiver, char const* progressMember) const
{
    QFileInfo const original(fileName);
    QString innerName = original.fileName();
    innerName.chop(3);
    // Nothing but an extension, or a name that stands for a folder: no parser takes it.
    if (innerName.isEmpty() || innerName == QLatin1String(".") || innerName == QLatin1String(".."))
        throw unrecognisedFile();
    // No logger or lap timer compresses a compressed file again: each layer could multiply what
    // the last one inflated to.
    if (isCompressedName(innerName)) {
        throw DataException(
            tr("Could not read compressed file at '%1'. %2")
                .arg(fileName, tr("It holds another compressed file, which no logger or lap timer writes.")));
    }

    // A private folder (0700) in the data folder's Temp, removed with everything in it whenever
    // this call ends; what an import that was killed leaves there goes at the next start.
    QString const temporaryFolder = importTemporaryFolder();
    QTemporaryDir folder(QDir(temporaryFolder).filePath(QStringLiteral("import-XXXXXX")));
    if (!folder.isValid()) {
        throw DataException(tr("Could not create temporary file for uncompressing '%1'. %2")
                                .arg(fileName, folderNotMadeIn(temporaryFolder, folder.errorString())));
    }
    QDir const dir(folder.path());
    QString const inner = dir.filePath(innerName);
    // Inflating reports how far into the compressed file it is, and a cancel there ends it. It fills
    // the first part of the bar; what it inflated to fills the rest as it is read.
    std::optional<Parser::ProgressPart> step(std::in_place, 0.0, INFLATE_SHARE);
    Parser::ProgressReport inflation(progressReceiver, progressMember);
    if (m_progressClock)
        inflation.setClock(m_progressClock);
    GzipInflater::Progress const progress = [&inflation](double share) {
        inflation.reportIfDue(int(share * 65536));
    };
    GzipInflater::inflateFile(fileName, inner, budget, progress);
    Parser::CompanionScope companions(budget);
    QMap<QString, QString> originals = provideCompanions(original, innerName, dir, companions, budget, progress);
    originals.insert(inner, fileName);

    // Warnings and source files that name the temporary copies come back under the originals.
    auto originalPath = [&](QString const& path) { return originals.value(path, path); };
    QList<QString> innerSources = sourceFiles;
    QMap<QString, QStringList> innerWarnings;
    ScopeExit const passWarnings([&] {
        for (auto it = innerWarnings.constBegin(); it != innerWarnings.constEnd(); ++it)
            warnings.insert(originalPath(it.key()), it.value());
        // What the inflations told of the file and of its companions, under their own paths.
        for (auto it = budget.warnings.constBegin(); it != budget.warnings.constEnd(); ++it)
            warnings[it.key()].append(it.value());
        budget.warnings.clear();
    });
    step.emplace(INFLATE_SHARE, 1.0);
    JyxReference<Store> const result = parseWithin(
        budget, inner, innerSources, innerWarnings, unmappedData, store, progressReceiver, progressMember);
    for (QString const& path : innerSources) {
        if (originals.contains(path) && !sourceFiles.contains(originalPath(path)))
            sourceFiles.append(originalPath(path));
    }
    return result;
}

JyxReference<Store> ImportDriver::parsePlain(QString const& fileName, QList<QString>& sourceFiles,
    QMap<QString, QStringList>& warnings, QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData,
    JyxReference<Store> const& store, QObject* progressReceiver, char const* progressMember) const
{
    ChannelSet const channels = store ? store->getChannels() : ChannelSet();
    int const dot = fileName.lastIndexOf(QLatin1Char('.'));
    QString const extension = (dot < 0 ? fileName : fileName.mid(dot)).toLower();

    for (Parser const* parser : m_parsers) {
        if (!parser->parsesExtension(extension))
            continue;
        sourceFiles.clear();
        Parser::RecognitionScope recognition;
        try {
            QMap<int, JyxReference<Channel>> const channelMap = parser->getChannelMap(channels);
            JyxReference<Store> scratch;
            std::optional<Parser::ProgressPart> step(std::in_place, 0.0, PARSE_SHARE);
            if (parser->getType() == PARSER_TYPE_ASSETTO_CORSA) {
                QList<JyxReference<TrackLayout>> const layouts = store
                    ? store->getTrackLayoutsForParserType(PARSER_TYPE_ASSETTO_CORSA)
                    : QList<JyxReference<TrackLayout>>();
                scratch = parser->parseFileWithLayouts(fileName, sourceFiles, channelMap, warnings, unmappedData,
                    layouts, progressReceiver, progressMember);
            } else {
                scratch = parser->parseFile(
                    fileName, sourceFiles, channelMap, warnings, unmappedData, progressReceiver, progressMember);
            }
            if (!scratch)
                continue;
            ScratchStoreCloser closer(scratch);
            step.emplace(PARSE_SHARE, 1.0);
            Parser::ProgressReport progress(progressReceiver, progressMember);
            if (std::function<qint64()> clock = parser->progressClock())
                progress.setClock(std::move(clock));
            else if (m_progressClock)
                progress.setClock(m_progressClock);
            postProcess(parser, fileName, scratch, store, progress);
            closer.release();
            return scratch;
        } catch (WrongFileFormatException const& e) {
            // A parser that knew the file as its own and then failed found damaged data.
            if (recognition.recognised())
                throw DataException(e.getMessage(), e.getCode());
        } catch (WrongFileVersionException const& e) {
            if (!e.getTryNextParser()) {
                throw DataException(
                    tr("This is a newer file than I can read. Please update your version of Jyx and try again."), 0);
            }
            if (recognition.recognised())
                throw DataException(e.getMessage(), e.getCode());
        } catch (DataException const& e) {
            throw DataException(e.getMessage(), e.getCode());
        }
    }
    throw unrecognisedFile();
}

void ImportDriver::postProcess(Parser const* parser, QString const& fileName, JyxReference<Store> const& scratch,
    JyxReference<Store> const& store, Parser::ProgressReport& progress) const
{
    // The file is read: the preparation starts.
    progress.report(0);
    RunList const runs = scratch->getRunsOfAllParsers();
    if (runs.isEmpty())
        throw DataException(tr("There are no runs in that file."), 0);
    // The progress at a share of the preparation of the run of that index.
    auto const at = [&runs](int index, double share) { return int((index + share) / runs.size() * 65536); };

    ParserType const parserType = parser->getType();
    if (store) {
        for (Store::ManualChannelMapping const& mapping : store->getAllStoredChannelMappings(parserType)) {
            if (mapping.channel)
                scratch->newChannel()->setFrom(mapping.channel);
        }
    }

    QString const runName = QFileInfo(fileName).baseName();
    int lapCount = 0;
    for (int index = 0; index < runs.size(); ++index) {
        JyxReference<Run> const& run = runs.at(index);
        auto const reportIfDue = [&progress, &at, index](double share) { progress.reportIfDue(at(index, share)); };
        if (run->getParserType() == PARSER_TYPE_NONE)
            run->setParserType(parserType);
        reportIfDue(0.0);
        QList<JyxReference<Data>> const readWhole
            = loadSeriesReadWhole(*run, [&reportIfDue](double share) { reportIfDue(share * SERIES_LOADED); });
        reportIfDue(SERIES_LOADED);
        std::atomic<double> searched{0.0};
        run->cleanGPS(
            [&progress, &at, &searched, index](std::function<void()> const& work) {
                runReporting(work, progress, at(index, SERIES_LOADED), at(index, GPS_CLEANED), searched);
            },
            [&searched](double share) { searched.store(share, std::memory_order_relaxed); });
        reportIfDue(GPS_CLEANED);

        // The last lap runs to the end of the data.
        if (JyxReference<Lap> const last = run->getLastLap()) {
            qint64 const end = lastSampleTime(*run);
            qint64 const lapEnd = run->getLapStartInRun(last) + last->getLapTime();
            if (end > lapEnd)
                last->appendSplitTime(end - lapEnd);
        }

        reportIfDue(GPS_CLEANED);
        run->ensureValidDistanceChannel();
        reportIfDue(DISTANCE_ADDED);
        ensureValidGPSAccelerationChannels(scratch, run);
        reportIfDue(ACCELERATIONS_ADDED);

        // An out lap lines its sectors up with the full laps: missing splits go in front.
        LapList const laps = run->getLaps();
        lineUpOutLaps(laps, run->getSplitCount(false), [&reportIfDue](double share) {
            reportIfDue(ACCELERATIONS_ADDED + share * (OUT_LAPS_LINED - ACCELERATIONS_ADDED));
        });
        lapCount += laps.size();

        // Runs of a session package keep the names they were given.
        if (parserType != PARSER_TYPE_JYX || run->getName().isEmpty())
            run->setName(runName);

        SplitSource source = run->getSplitSource();
        if (source.type == 0)
            source.type = 1;
        run->setSplitSource(source);

        reportIfDue(OUT_LAPS_LINED);
        if (!store)
            continue;
        bool const goodGPS = run->getGPSQuality() >= Run::getMinimumViableGPSQuality(Jyx::MODE_IMPORT);
        reportIfDue(GPS_JUDGED);
        if (!goodGPS)
            continue;
        if (!run->getTrackLayout()) {
            Location2D const mid = run->getGPSMidpoint();
            if (mid.latitude != 0.0 && mid.longitude != 0.0) {
                ParserType const runType = run->getParserType();
                if (JyxReference<TrackLayout> const userLayout
                    = store->getTrackLayoutByLocationAndParser(mid, runType)) {
                    JyxReference<TrackLayout> layout = scratch->getTrackLayoutByLocationAndParser(mid, runType);
                    if (!layout) {
                        JyxReference<Track> const track = scratch->newTrack();
                        if (JyxReference<Track> const userTrack = userLayout->getTrack())
                            track->overwriteFrom(userTrack);
                        layout = track->newTrackLayout();
                        layout->overwriteFrom(userLayout);
                    }
                    run->setTrackLayout(layout);
                    if (layout->getStartFinishReceiver() == TrackReceiver::GPS
                        && layout->getSplitReceiver() == TrackReceiver::GPS && run->getLapCount() == 1) {
                        run->recalculateLapsWithGPSTiming();
                    }
                }
            }
        }
        reportIfDue(LAYOUT_FOUND);
        if (JyxReference<TrackLayout> const layout = run->getTrackLayout()) {
            if (layout->getSplitPoints().isEmpty())
                layout->setSplitPoints(run->generateSplitPoints());
        }
        reportIfDue(1.0);
    }
    if (lapCount == 0)
        throw DataException(tr("There are no laps in that file."), 0);
    // Every run is prepared: the range is full.
    progress.report(65536);
}

bool ImportDriver::isFileNew(QString const& fileName, JyxReference<Store> const& store) const
{
    if (!QFileInfo::exists(fileName))
        throw DataException(tr("File '%1' does not exist.").arg(fileName), 6);
    if (!store)
        return true;
    int const dot = fileName.lastIndexOf(QLatin1Char('.'));
    QString const extension = dot < 0 ? fileName : fileName.mid(dot);
    for (Parser const* parser : m_parsers) {
        if (!parser->parsesExtension(extension))
            continue;
        // An unreadable file has no checksum; it must not match the runs that have none either.
        QString const checksum = parser->predictChecksum(fileName);
        if (!checksum.isEmpty() && !store->getRuns(checksum).isEmpty())
            return false;
    }
    return true;
}

namespace {

// Sums and differences of run times held at the ends of the range instead of overflowing: lap and
// split times come from files and may add up past it.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

qint64 saturatingSubtract(qint64 a, qint64 b)
{
    qint64 difference;
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return difference;
}

// A lap's time, the sum of its split times, held at the ends of the range.
qint64 lapTimeOf(Lap& lap)
{
    qint64 sum = 0;
    for (qint64 const split : lap.getSplitTimes())
        sum = saturatingAdd(sum, split);
    return sum;
}

// The spacings at the end of a series that give its step: three, so that the one most of them
// keep wins over one outlying spacing (a stray last row far past the others), and so that one
// that rounding to the millisecond made short (a 30 Hz export) is not the one taken.
constexpr int STEP_SPACINGS = 3;

// The step before a series' last sample: the spacing its last spacings keep, counted back from the
// end past a last time given twice, and no further back than a time that does not rise (rows
// placed on a lap's listed end, where the next lap's rows start again); 0 without two times. Of
// the spacings, the one most keep is the median (of two, the wider); the step is the widest
// spacing no wider than half as much again, which a spacing rounding made a unit wider is and an
// outlying one is not.
qint64 lastStep(Data const& data)
{
    QVector<qint64> const times = data.getLastTimes(STEP_SPACINGS + 2);
    QVector<qint64> spacings;
    for (int i = times.size() - 1; i > 0 && spacings.size() < STEP_SPACINGS; --i) {
        qint64 const spacing = saturatingSubtract(times.at(i), times.at(i - 1));
        if (spacing > 0)
            spacings.append(spacing);
        else if (!spacings.isEmpty())
            break;
    }
    if (spacings.isEmpty())
        return 0;
    QVector<qint64> sorted = spacings;
    std::sort(sorted.begin(), sorted.end());
    qint64 const kept = sorted.at(sorted.size() / 2);
    qint64 const widest = saturatingAdd(kept, kept / 2);
    qint64 step = kept;
    for (qint64 const spacing : qAsConst(spacings)) {
        if (spacing <= widest)
            step = std::max(step, spacing);
    }
    return step;
}

} // namespace

DataEnd dataEndOf(Run& run)
{
    // The series that end last; only their last few times are read, the series themselves may be
    // hundreds of MB.
    DataEnd end;
    QList<JyxReference<Data>> last;
    for (JyxReference<Channel> const& channel : run.getChannelsWithData()) {
        JyxReference<Data> const data = run.getData(channel, false);
        if (!data)
            continue;
        qint64 const time = data->getEnd();
        if (last.isEmpty() || time > end.time) {
            end.time = time;
            last = {data};
        } else if (time == end.time) {
            last.append(data);
        }
    }
    for (JyxReference<Data> const& data : last) {
        qint64 const step = lastStep(*data);
        if (step > 0 && (end.step == 0 || step < end.step))
            end.step = step;
    }
    return end;
}

bool lapsEndWithData(qint64 lapsEnd, DataEnd const& end)
{
    return saturatingSubtract(lapsEnd, end.time) <= saturatingAdd(end.step, LAP_END_TOLERANCE);
}

qint64 endLapsWithData(Run& run)
{
    DataEnd const data = dataEndOf(run);
    if (data.time <= 0)
        return 0;
    LapList const laps = run.getLaps();
    QVector<qint64> lapTimes;
    lapTimes.reserve(laps.size());
    qint64 lapsEnd = 0;
    for (JyxReference<Lap> const& lap : laps) {
        lapTimes.append(lapTimeOf(*lap));
        lapsEnd = saturatingAdd(lapsEnd, lapTimes.constLast());
    }
    if (lapsEndWithData(lapsEnd, data))
        return 0;
    // A file cut short. The first lap that reaches the last sample, and where it starts.
    int ending = 0;
    qint64 start = 0;
    while (ending < laps.size()
        && saturatingAdd(start, lapTimes.at(ending)) < saturatingSubtract(data.time, LAP_END_TOLERANCE)) {
        start = saturatingAdd(start, lapTimes.at(ending));
        ++ending;
    }
    if (ending >= laps.size())
        return 0;
    JyxReference<Lap> const last = laps.at(ending);
    if (!lapsEndWithData(saturatingAdd(start, lapTimes.at(ending)), data)) {
        // The sectors up to the data's end, the one it falls in shortened.
        qint64 const kept = saturatingSubtract(data.time, start);
        QList<qint64> splits;
        qint64 sum = 0;
        for (qint64 const split : last->getSplitTimes()) {
            if (saturatingAdd(sum, split) >= kept) {
                splits.append(saturatingSubtract(kept, sum));
                break;
            }
            splits.append(split);
            sum = saturatingAdd(sum, split);
        }
        last->setSplitTimes(splits);
    }
    for (int i = ending + 1; i < laps.size(); ++i)
        laps.at(i)->remove();
    run.clearLapStartTimeCache();
    return saturatingSubtract(lapsEnd, data.time);
}

JyxReference<Store> parseFile(QString const& fileName, QList<QString>& sourceFiles,
    QMap<QString, QStringList>& warnings, QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData,
    JyxReference<Store> const& store, QObject* progressReceiver, char const* progressMember)
{
    return ImportDriver().parseFile(
        fileName, sourceFiles, warnings, unmappedData, store, progressReceiver, progressMember);
}

bool isFileNew(QString const& fileName, JyxReference<Store> const& store)
{
    return ImportDriver().isFileNew(fileName, store);
}

