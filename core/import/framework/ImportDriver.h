#pragma once
// The one entry through which a file becomes runs: it inflates a ".gz" file, finds the first
// registered parser that takes the file, lets it parse into a scratch store and prepares every
// parsed run for the import window (parser type, GPS clean-up, last lap stretched to the end of
// the data, distance and GPS acceleration channels, padded out laps, name, split source, and a
// track layout of the user's store found by GPS position). Copying runs into the user's store
// is the caller's business.
//
// Ownership: the returned scratch store belongs to the caller, who closes it when done (a store
// and its cached rows keep each other alive until then). Every store the driver drops (a
// parser's result it cannot use, a failure, a cancel) it closes itself; after a failure no
// temporary file is left and the user's store is untouched (it is only read).
//
// A ".gz" file (in any letter case) is inflated into a private (0700) temporary folder in the
// data folder's "Temp" (importTemporaryFolder(), emptied at every start) under the file's own name
// without ".gz", never a name from the gzip header, reporting progress by the compressed bytes
// read (a cancel there ends the import); the companion files beside the original (same base name)
// are linked into that folder, or, when they are compressed too, inflated there once the parser
// opens them (Parser::CompanionScope), so that a parser finds them. Warnings and source files
// come back under the original paths. The folder is deleted on every exit. A ".gz" within a
// ".gz" is refused before anything is inflated. Everything one import inflates or unpacks (the
// file, the companions read, the entries of an archive, at whatever depth) shares one budget
// (importBudget(): GzipInflater.h): the setting "EDITION_5/maximumInflatedImportSize" (default
// 4 GiB), the room on the disk of "Temp" (what is free there less what an import leaves free),
// and 1,024 times the bytes of the files chosen. What the inflations tell of the files (zero
// bytes passed over after the last member) comes back with the warnings, under the compressed
// file's path. GUI thread only; the progress receiver is called directly.
//
// The parser's reports fill the first PARSE_SHARE (0.7) of the progress range and the
// preparation of the parsed runs the rest (Parser::ProgressPart): it reports once when the
// parser hands its store back, then whenever a report is due within and between its steps (the
// series it reads whole are read a piece at a time first; the search for stray GPS fixes runs on a
// worker thread, telling how far it is), timed by the parser's progress clock, and fills the range
// once the runs are prepared. A cancel at any of these reports closes the scratch store and
// throws ParsingCancelledException.

#include "import/framework/Parser.h"

#include "model/entities/Run.h"
#include "model/foundation/JyxReference.h"
#include "model/storage/Store.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <future>

class QObject;

class ImportDriver
{
public:
    // The settings key of the inflation limit in bytes, within the application's settings.
    static QString const INFLATE_LIMIT_KEY;
    static constexpr qint64 DEFAULT_INFLATE_LIMIT = qint64(4) * 1024 * 1024 * 1024;

    // The registered parsers.
    ImportDriver();
    // The given parsers, in order (for tests and tools).
    explicit ImportDriver(QList<Parser const*> const& parsers);

    // The limit of inflated ".gz" data in bytes, from the settings.
    static qint64 inflateLimit();
    // The budget of an import of that file: inflateLimit(), the room on the disk of the data
    // folder's "Temp" and the file's size.
    static GzipInflater::Budget importBudget(QString const& fileName);

    // Parses the file into a scratch store and prepares its runs. store is the user's store
    // (may be null: no channel map, no stored mappings, no layout lookup). Throws the
    // DataException family and ParsingCancelledException; store failures pass through.
    JyxReference<Store> parseFile(QString const& fileName, QList<QString>& sourceFiles,
        QMap<QString, QStringList>& warnings, QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData,
        JyxReference<Store> const& store, QObject* progressReceiver, char const* progressMember) const;

    // False when a run of the store has the checksum that a parser taking the file predicts.
    bool isFileNew(QString const& fileName, JyxReference<Store> const& store) const;

    // The clock (ms, never going back) that times the reports of inflation; none: the steady
    // clock. For tests, which move it themselves.
    void setProgressClock(std::function<qint64()> clock) { m_progressClock = std::move(clock); }
    // The bytes free on the disk of the data folder's "Temp" that an import's budget counts on;
    // none: what the disk says when the import begins. For tests, which stand for a full disk.
    void setFreeBytes(std::function<qint64()> freeBytes) { m_freeBytes = std::move(freeBytes); }

private:
    JyxReference<Store> parseWithin(GzipInflater::Budget& budget, QString const& fileName,
        QList<QString>& sourceFiles, QMap<QString, QStringList>& warnings,
        QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData, JyxReference<Store> const& store,
        QObject* progressReceiver, char const* progressMember) const;
    JyxReference<Store> parseCompressed(GzipInflater::Budget& budget, QString const& fileName,
        QList<QString>& sourceFiles, QMap<QString, QStringList>& warnings,
        QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData, JyxReference<Store> const& store,
        QObject* progressReceiver, char const* progressMember) const;
    JyxReference<Store> parsePlain(QString const& fileName, QList<QString>& sourceFiles,
        QMap<QString, QStringList>& warnings, QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData,
        JyxReference<Store> const& store, QObject* progressReceiver, char const* progressMember) const;
    void postProcess(Parser const* parser, QString const& fileName, JyxReference<Store> const& scratch,
        JyxReference<Store> const& store, Parser::ProgressReport& progress) const;

    QList<Parser const*> m_parsers;
    std::function<qint64()> m_progressClock;
    std::function<qint64()> m_freeBytes;
};

// Runs `work` on a worker thread while this thread reports `value` whenever a report is due (and
// so serves events and a cancel), and returns when the work has ended; its exception is thrown on
// here. A cancel calls `stop` (when given: it asks the work to end early, from this thread) and is
// thrown once the work has ended, the reports going on meanwhile: the work may use what the caller
// holds. This thread uses nothing the work uses meanwhile: work that touches no store, or the one
// write of a store that nothing else sees yet (a parser's scratch store; only the reports run here
// until it ends). Without a receiver, or without a thread to be had, the work runs here.
void runReporting(std::function<void()> const& work, Parser::ProgressReport& progress, int value,
    std::function<void()> const& stop = {});
// The same, reporting from `from` to `to` as the share of the work done rises from 0 to 1: the
// work sets `share` as it goes.
void runReporting(std::function<void()> const& work, Parser::ProgressReport& progress, int from, int to,
    std::atomic<double> const& share, std::function<void()> const& stop = {});
// Waits for work already under way on another thread (`done`, valid) as runReporting does,
// reporting `value` when due; a cancel calls `stop` and is thrown once the work has ended. The
// work's own exception stays in `done`.
void waitReporting(std::future<void> const& done, Parser::ProgressReport& progress, int value,
    std::function<void()> const& stop = {});

// ImportDriver().parseFile(...).
JyxReference<Store> parseFile(QString const& fileName, QList<QString>& sourceFiles,
    QMap<QString, QStringList>& warnings, QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData,
    JyxReference<Store> const& store, QObject* progressReceiver, char const* progressMember);
// ImportDriver().isFileNew(...).
bool isFileNew(QString const& fileName, JyxReference<Store> const& store);

// How far laps may reach past the last sample beyond the step before it and still be taken to end
// on it: lap times are sums of rounded times (milliseconds of a logger, seconds of a text file
// read to the nanosecond).
constexpr qint64 LAP_END_TOLERANCE = 100000; // 0.1 ms

// Where a run's recorded data end: the last sample of the series that ends last, and the step
// before it, the spacing that series' last samples keep (of its last three spacings, the widest
// no wider than half as much again as their median: times rounded to the millisecond give a whole
// step, and one outlying spacing, a stray last row, does not stretch it; spacings across a time
// that does not rise are not counted). Of several series that end together, the narrowest step: the fastest channel tells
// best where the recording stopped. A step of 0 when the series holds no two distinct times; a
// time of 0 without samples.
struct DataEnd
{
    qint64 time = 0;
    qint64 step = 0;
};
DataEnd dataEndOf(Run& run);

// Whether laps that end at `lapsEnd` (a run time) end with the data: no further past the last
// sample than the step before it, and LAP_END_TOLERANCE. A recording stops between two samples,
// so the logger's own timing puts the end of its last lap up to one step after the last sample
// (one sample after it when it stops at a crossing); more shows a file cut short.
bool lapsEndWithData(qint64 lapsEnd, DataEnd const& end);

// For the readers whose lap times (beacon markers, lap records, lap markers) may reach past the
// data of a recording cut short. Laps that end before the data or with them (lapsEndWithData)
// stay as listed: a lap listed after the one the data end on (an in lap that holds no data) stays
// too, and a last lap that ends before the data runs on to their end as the driver stretches it.
// Laps that reach further show a file cut short: the lap the last sample falls in (or ends on,
// within the step) becomes the run's last lap and ends there, the sector the data end in
// shortened and the later ones dropped; the laps after it are removed. Returns by how much the
// laps reached past the last sample in that case, 0 otherwise (also for a run without samples
// after time 0, which is left alone). The lap types are the caller's. Sums of lap and split times
// are held at the ends of qint64's range instead of overflowing, whatever the laps hold.
qint64 endLapsWithData(Run& run);

// Adds the GPS longitudinal, vertical and GPS lateral acceleration series that the run of the
// store lacks, derived from GPS speed, altitude and heading (or copied from the logger's
// longitudinal and lateral acceleration), one value every 0.1 s over the run. Each source is
// read in its channel's own unit. Throws nothing of its own: a missing source or target
// channel skips that derivation.
void ensureValidGPSAccelerationChannels(JyxReference<Store> const& store, JyxReference<Run> const& run);
