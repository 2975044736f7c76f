#pragma once
// The common interface of the file parsers, the records they hand back beside their scratch
// store, the progress-reporting file they read through and the static helpers they share.
//
// Parser objects are stateless: every operation works on its arguments only, so one instance of
// each parser serves the whole process (see ParserRegistry.h). A parse runs on the GUI thread;
// the progress receiver is called directly and may process pending events.
//
// Ownership: parseFile returns a new scratch store that the caller owns. A store and the rows it
// caches keep each other alive until the store is closed, so whoever drops a scratch store
// closes it (Store::close). A parser that fails after creating its store closes that store
// before the exception leaves it.

#include "import/framework/GzipInflater.h"

#include "model/channels/Channel.h"
#include "model/entities/ModelTypes.h"
#include "model/entities/Run.h"
#include "model/entities/TrackLayout.h"
#include "model/foundation/JyxReference.h"
#include "model/storage/Store.h"
#include "model/values/Measurement.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class QObject;

// Makes the samples of a parse's unmapped source channels when they are asked for, for files
// that hold far more samples than are ever mapped: until the user maps a channel its samples
// take no memory. A source keeps what it reads from open (a file removed meanwhile, such as an
// inflated copy, is still read). Shared by the channels it serves; GUI thread only.
class ParserSampleSource
{
public:
    virtual ~ParserSampleSource();
    // The samples of one column, as the parse would have collected them; throws DataException
    // when they can no longer be read as they were (the file has changed).
    virtual QVector<Measurement> samples(int column) const = 0;
    // How many samples the column has, without making them.
    virtual int sampleCount(int column) const = 0;
};

// One source channel of a parsed file that no channel table or stored mapping could place.
struct ParserSrcChannelInfo
{
    ParserSrcChannelInfo() = default;
    // An empty description takes the name.
    ParserSrcChannelInfo(QString name, QString description, QVector<Measurement> values);
    // A channel whose samples the source makes on demand; `values` stays empty.
    ParserSrcChannelInfo(QString name, QString description, std::shared_ptr<ParserSampleSource const> source, int column);

    // The samples, stored once the user maps the channel: `values`, or the source's column.
    QVector<Measurement> samples() const;
    int sampleCount() const;

    // The channel's name as the file gives it.
    QString name;
    // Longer text for a tooltip.
    QString description;
    // The samples as read (when no source makes them).
    QVector<Measurement> values;
    std::shared_ptr<ParserSampleSource const> source;
    int column = -1;
};

// Per parsed run: the source channels offered for manual mapping.
struct ParserUnmappedData
{
    QMap<QString, ParserSrcChannelInfo> channels;
    ParserType parserType = PARSER_TYPE_NONE;
};

class Parser
{
public:
    // The shortest time between two progress reports of work in progress (ms). The receiver
    // serves the event loop at every report, so long work reports at least this often (plus the
    // stretch between two of its checks) to keep the window responsive.
    static constexpr qint64 PROGRESS_INTERVAL_MS = 50;
    // The most samples one series of an SQLite store holds: a series is one value of its row,
    // which SQLite keeps to 1,000,000,000 bytes, 16 bytes a sample after a 12-byte header. A
    // channel of a file that has more cannot be stored (17 hours at 1 kHz, a week at 100 Hz).
    static constexpr qint64 MAX_SERIES_SAMPLES = 62499999;

    // One step of a longer piece of work: its share of the progress range. While it is held, a
    // report of p (0 to 65536) reaches the receiver as the step's start plus p times its length,
    // both fractions of the part around it (of the whole range outside any part). So every step
    // reports from 0 to 65536 on its own and fills only its share: the range is full when the
    // last step is done, not when the first one ends (a file read whole before its samples are
    // converted). A file read through a FileWithProgressReport fills the part it was opened in,
    // wherever it is read again (a second pass for its checksum). While parts are held, progress
    // never goes back: a report below what was passed on within them passes that on again (and
    // still serves the receiver's events and its cancel). Outside any part a report passes as
    // it is. Parts nest; GUI thread only, like the reports.
    class ProgressPart
    {
    public:
        // from <= to, fractions (0 to 1) of the enclosing part.
        ProgressPart(double from, double to);
        ~ProgressPart();
        ProgressPart(ProgressPart const&) = delete;
        ProgressPart& operator=(ProgressPart const&) = delete;

        // Where the innermost part lies in the whole range ({0, 1} outside any part).
        static QPair<double, double> span();
        // The value (0 to 65536 of the whole range) passed on for a report at `at`, a fraction
        // of the whole range; what was passed on within the parts held rises to it.
        static int pass(double at);

    private:
        double m_from; // of the whole range
        double m_to;
        double m_highest; // of the whole range: the most passed on within this part
        ProgressPart* m_outer;
    };

    // Progress reports to a receiver whose member is invoked by name with (int progress from 0
    // to 65536, bool* cancel); a receiver that sets the flag makes the report throw
    // ParsingCancelledException. A null receiver or member: no reports, no cancel. The check of
    // reportIfDue is cheap (a clock read), so long loops may call it every few hundred steps.
    // A report fills the ProgressPart held when it is made, unless setSpan fixed another.
    class ProgressReport
    {
    public:
        ProgressReport(QObject* receiver, char const* member);

        bool isActive() const { return m_receiver && m_member; }
        // Whether the last report (or the construction) is PROGRESS_INTERVAL_MS old.
        bool isDue() const { return isActive() && now() - m_last >= PROGRESS_INTERVAL_MS; }
        // Takes the time (ms, never going back) from the given clock instead of the steady
        // clock, counting from now; for tests, which move the clock themselves.
        void setClock(std::function<qint64()> clock)
        {
            m_clock = std::move(clock);
            m_last = now();
        }
        // Reports now.
        void report(int progress);
        // Reports when due.
        void reportIfDue(int progress)
        {
            if (isDue())
                report(progress);
        }
        // The reports fill this span of the whole range (fractions) from now on, whatever part
        // is held when they are made.
        void setSpan(QPair<double, double> span)
        {
            m_span = span;
            m_spanFixed = true;
        }

    private:
        qint64 now() const { return m_clock ? m_clock() : m_timer.elapsed(); }

        QObject* m_receiver;
        char const* m_member;
        QElapsedTimer m_timer; // started at construction
        std::function<qint64()> m_clock;
        qint64 m_last = 0; // of the last report (or the construction)
        QPair<double, double> m_span{0.0, 1.0};
        bool m_spanFixed = false;
    };

    // A file through which parsers read. Every read, write or seek that moves data or succeeds
    // reports progress (the position within the file) to the receiver as ProgressReport does:
    // at most every PROGRESS_INTERVAL_MS, plus once whenever the end of the file is reached. A
    // receiver that cancels makes the operation that caused the report throw (the position has
    // moved already). The reports fill the ProgressPart held when the file was opened.
    class FileWithProgressReport : public QFile
    {
    public:
        // A null receiver or member: no reports.
        FileWithProgressReport(QString const& fileName, QObject* receiver, char const* member);

        using QFile::open;
        bool open(OpenMode mode) override;
        bool seek(qint64 position) override;
        // Reports when due, or at once at the end of the file.
        void reportProgress();
        // Reports when due only: for long work between reads (a data pass over a block read
        // ahead, the storing of what was read); throws like a read when the receiver cancels.
        void reportProgressIfDue();
        // reportProgressIfDue for work that reads the file through handles of its own (threads
        // reading parts of it): the position reached there (at most the size) is reported where
        // it is past this handle's own.
        void reportProgressIfDue(qint64 position);
        // See ProgressReport::setClock.
        void setProgressClock(std::function<qint64()> clock) { m_report.setClock(std::move(clock)); }

    protected:
        qint64 readData(char* data, qint64 maxSize) override;
        qint64 writeData(char const* data, qint64 maxSize) override;

    private:
        void reportPosition(qint64 filePosition);

        ProgressReport m_report;
        // The position in the file itself, past what the device's buffer has read ahead; the
        // end of the file is seen as soon as its last bytes are read.
        qint64 m_filePosition = 0;
    };

    virtual ~Parser();

    // Parses the file into a new scratch store; null when the parser declines the file after
    // all. sourceFiles receives every file read (the caller clears it first); warnings are
    // keyed by the path of the file they concern, one whole list per file; unmappedData
    // receives the source channels that no table placed, per run. Throws the DataException
    // family; WrongFileFormatException means another parser may take the file.
    virtual JyxReference<Store> parseFile(QString const& fileName, QList<QString>& sourceFiles,
        QMap<int, JyxReference<Channel>> const& channelMap, QMap<QString, QStringList>& warnings,
        QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData, QObject* progressReceiver,
        char const* progressMember) const = 0;
    // parseFile with the user's track layouts of the parser's platform; the base ignores them.
    virtual JyxReference<Store> parseFileWithLayouts(QString const& fileName, QList<QString>& sourceFiles,
        QMap<int, JyxReference<Channel>> const& channelMap, QMap<QString, QStringList>& warnings,
        QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData, QList<JyxReference<TrackLayout>> const& layouts,
        QObject* progressReceiver, char const* progressMember) const;
    // The checksum that runs parsed from this file alone get: the SHA-256 of the file as 64
    // lower-case hexadecimal characters; a null string when the file cannot be read.
    virtual QString predictChecksum(QString const& fileName) const;
    // (extension with its leading dot, translated description), one per extension read.
    virtual QList<QPair<QString, QString>> getFileTypes() const = 0;
    // Whether the parser takes files with this extension (leading dot included); each parser
    // chooses its own letter-case rule.
    virtual bool parsesExtension(QString const& extension) const = 0;
    virtual ParserType getType() const = 0;
    // The channels of the set keyed by this format's channel ids.
    virtual QMap<int, JyxReference<Channel>> getChannelMap(ChannelSet const& channels) const = 0;
    // The clock (ms, never going back) that times the progress reports of a parse and of the
    // preparation of its runs (ImportDriver); none: the steady clock. For tests, which move it
    // themselves.
    virtual std::function<qint64()> progressClock() const { return {}; }

    // Marks every run of the store (Store::getRuns) with the SHA-256 of the files' contents in
    // list order, each read from its start; every file's position is restored. Throws
    // DataException when a file cannot be read whole.
    static void setChecksums(QList<QFile*> const& files, JyxReference<Store> const& store);
    static void setChecksum(QFile* file, JyxReference<Store> const& store);
    // The hexadecimal SHA-256 of the files' contents in list order, each read from its start
    // and left at its position; throws DataException when a file cannot be read whole.
    static QString computeChecksum(QList<QFile*> const& files);

    // The run gets the store's first driver (vehicle) of that name, or a new one so named; an
    // empty name does nothing.
    static void setDriver(JyxReference<Store> const& store, JyxReference<Run> const& run, QString const& name);
    static void setVehicle(JyxReference<Store> const& store, JyxReference<Run> const& run, QString const& name);
    // The run gets a new track layout of that name on the store's first track of that name (or
    // a new track so named); an empty name does nothing.
    static void setTrack(JyxReference<Store> const& store, JyxReference<Run> const& run, QString const& name);
    // Shifts the run's stored series of the channel by offset ns; samples that would fall
    // before 0 are dropped. A run without such a series is left alone.
    static void offsetChannelTime(JyxReference<Run> const& run, JyxReference<Channel> const& channel, qint64 offset);

    // Whether the file name ends in the extension (its dot included), in any letter case: cards,
    // loggers and other systems write names in either case, and every reader takes both.
    static bool hasExtension(QString const& fileName, QString const& extension);

    // Called by a parser once it has recognised the file as its own (a magic, a format line):
    // from then on the import driver treats a WrongFileFormatException of this parse as damaged
    // data, not as a refusal that lets another parser try. Outside an import it does nothing.
    static void fileRecognised();

    // Held by the import driver around one parser's attempt: records whether the parser called
    // fileRecognised() meanwhile. Scopes nest (the inner one is told); GUI thread only.
    class RecognitionScope
    {
    public:
        RecognitionScope();
        ~RecognitionScope();
        RecognitionScope(RecognitionScope const&) = delete;
        RecognitionScope& operator=(RecognitionScope const&) = delete;

        bool recognised() const { return m_recognised; }

    private:
        friend class Parser;
        bool m_recognised = false;
        RecognitionScope* m_previous;
    };

    // Files beside the one parsed that are unpacked only when a parser opens them. The import
    // driver holds one for the whole import, with the import's budget (GzipInflater.h), and
    // defers to it the companions beside the inflated copy of a ".gz" file that are compressed
    // too. A parser that unpacks files of its own (the entries of an archive) holds one for them
    // on the same budget (importBudgetOr). Each deferred file has an empty placeholder of its
    // unpacked name, so that a parser finds it by name; it is unpacked into the placeholder when a
    // FileWithProgressReport first opens it, within what is left of the import's budget, so a file
    // that no parser reads costs nothing. One that cannot be unpacked because it is damaged is
    // removed: the open fails and the parser reports the file as unreadable. One stopped at a
    // bound (GzipInflater::LimitException) is removed too, and the bound's message leaves the
    // open: the import ends with it. So does a cancel of the unpacking (what was written stays
    // for the caller's folder to take away). Parsers therefore open
    // companions through FileWithProgressReport. Scopes nest; GUI thread only.
    class CompanionScope
    {
    public:
        // Writes the file at the placeholder's path, adding the bytes written to the budget;
        // throws DataException when it cannot (what it wrote is removed).
        using Unpack = std::function<void(QString const& path, GzipInflater::Budget& budget)>;

        explicit CompanionScope(GzipInflater::Budget& budget);
        ~CompanionScope();
        CompanionScope(CompanionScope const&) = delete;
        CompanionScope& operator=(CompanionScope const&) = delete;

        // The budget of the import that holds a scope now (the innermost's), or `own` outside an
        // import: a parser that unpacks files of its own charges them to the import.
        static GzipInflater::Budget& importBudgetOr(GzipInflater::Budget& own);

        // Makes the placeholder at path for the compressed file source, inflated telling
        // `progress` how far it is; false when the placeholder cannot be made.
        bool defer(QString const& path, QString const& source, GzipInflater::Progress progress = {});
        // Makes the placeholder at path, to be written by unpack; false when it cannot be made.
        bool defer(QString const& path, Unpack unpack);

    private:
        friend class Parser;
        // Unpacks the file of this path when one of the open scopes defers it.
        static void provide(QString const& path);

        GzipInflater::Budget& m_budget;
        QMap<QString, Unpack> m_deferred; // placeholder path -> what writes it
        CompanionScope* m_previous;
    };

protected:
    Parser() = default;
};
