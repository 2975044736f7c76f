#pragma once
// The base of the parsers of column-oriented text exports: a block of metadata lines, header
// rows naming the columns, then one data row per sample. The base carries out the whole parse
// into a new scratch store (one run with its laps, one series per mapped column); the columns no
// channel takes are offered for manual mapping and read from the file only when asked for
// (ParserSrcChannelInfo::samples), the parse keeping each row's position and time for them. A
// subclass supplies the format's metadata keys, format check, header rows, channel lookup, value
// conversion and a final pass.
//
// Like every parser it is stateless: all state of a parse lives in the call.
//
// Lines are read whole, as bytes; a line that is valid UTF-8 is decoded as UTF-8, any other with
// getCodec() (current exports are UTF-8, older ones ISO-8859-1). A line longer than MAX_LINE_LENGTH
// bytes is refused with an error rather than split, so wide exports keep all their columns.
// Numbers use a point as decimal separator whatever the user's locale.
//
// Progress goes to the receiver through the file's reads and between blocks of data rows when a
// report is due (Parser::PROGRESS_INTERVAL_MS), filling the first 70 % of the parse's range, then
// by the rows whose times are worked out, up to 75 %, then by the samples of the series stored,
// filling the rest (a long series is encoded and written by the database on threads of their own
// meanwhile); each report can cancel the parse. The data rows of a large file are read in
// stretches on threads of their own (dataChunks) while the calling thread reports; a cancel stops
// them before the parse leaves.
//
// Laps: a row whose key value (time or distance) falls in the next row closes a lap, and the
// listed lap durations (Metadata::lapTimes) give the laps their times. When the metadata list
// run times at which laps ended (Metadata::lapEnds), the spans between them are the durations,
// and when the time column runs on through the session instead of restarting, the laps are cut
// at those run times: every end before the last row closes a lap. An end before the one before it
// (or before the session's start) is left out, with a warning of how many were. The laps
// listed and the rows' times are held to a session's time (TD_MAX_SESSION_TIME): a file that
// reaches further is refused. A run that holds fewer laps than the file closes joins the rest
// into its last lap, with a warning.

#include "import/framework/Parser.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTime>

#include <cstddef>
#include <functional>
#include <limits>

class QIODevice;
class QTextCodec;

class GenericCSVParser : public Parser
{
public:
    // What the metadata block of a file says.
    struct Metadata
    {
        // The text by which the file names its own format.
        QString format;
        QString track;
        QString vehicle;
        QString driver;
        // Becomes the run's notes.
        QString comment;
        // Samples per second; NaN when the file gives none.
        double sampleRate = std::numeric_limits<double>::quiet_NaN();
        // Invalid when the file gives none.
        QDate date;
        QTime time;
        // The duration of every lap in seconds, in lap order; empty when the file gives none.
        QList<double> lapTimes;
        // The run times in seconds at which the laps ended, when the file lists them: their spans
        // then give the laps their durations instead of lapTimes, and they cut the laps of a
        // time column that does not restart at every lap.
        QList<double> lapEnds;
    };

    // Where the values of one data column go.
    struct ParserChannel
    {
        JyxReference<Channel> channel;
        // The unit of the file's values; null: taken without a unit conversion.
        Unit const* unit = nullptr;
        // The channel's own unit, which values are converted to: filled in by the parse after
        // readColumnHeaders, so that converting a value need not ask the channel.
        Unit const* channelUnit = nullptr;
    };

    // Reads a file line by line as bytes, whole lines of any length up to a cap, with the end
    // of line ("\n" or "\r\n") removed. Reads through the given device in large blocks.
    class LineReader
    {
    public:
        LineReader(QIODevice* device, QTextCodec* codec);

        // False at the end of the file. Throws DataException for a line longer than
        // MAX_LINE_LENGTH bytes.
        bool readLine(QByteArray& line);
        // readLine without a copy: the line's bytes stay in the reader's buffer and are valid
        // until the next read or seek.
        bool readLine(char const*& line, int& length);
        // readLine decoded: as UTF-8 when the bytes are valid UTF-8, else with the reader's codec.
        bool readLine(QString& line);
        QString decode(QByteArray const& bytes) const;
        // The position in the file of the next line.
        qint64 pos() const { return m_bufferStart + m_offset; }
        // Returns to a position that pos() gave; throws DataException when the file cannot seek.
        void seek(qint64 position);

    private:
        bool fill();

        QIODevice* m_device;
        QTextCodec* m_codec;
        QByteArray m_buffer;
        // File position of m_buffer's first byte, and the read offset within m_buffer.
        qint64 m_bufferStart = 0;
        int m_offset = 0;
        bool m_atEnd = false;
    };

    // The longest line read, in bytes (16 MiB); a longer line ends the parse with an error.
    static constexpr qint64 MAX_LINE_LENGTH = 16 * 1024 * 1024;
    // Files of at least this many bytes (8 MiB) are parsed into a scratch store in a temporary
    // file, smaller ones into memory. The samples of a large export, about one and a half times
    // its bytes, then go through a small page cache into the system's file cache instead of
    // into fresh memory in small blocks (SQLite allocates an in-memory store page by page),
    // which is several times slower where fresh memory is dear (a virtual machine whose host
    // backs pages lazily), and they need not stay in memory while the import window is open.
    static constexpr qint64 FILE_STORE_THRESHOLD = 8 * 1024 * 1024;

    ~GenericCSVParser() override;

    // The number the whole text spells (point as decimal separator, no group separators);
    // throws the formatting-problem DataException when it spells none.
    static double parseDouble(QString const& text);
    // The number a data cell spells, as parseDouble reads it, white space around it ignored;
    // false when it spells none. Never throws.
    static bool parseNumber(char const* begin, char const* end, double& value);
    // "MM/dd/yy", "MM/dd/yyyy", "dd/MM/yyyy", "yyyyMMdd", "yyyy_MM_dd" and the long English form
    // "dddd, MMMM d, yyyy", the first that fits winning; a two-digit year is 1970 to 2069.
    // Throws the formatting-problem DataException when none fits.
    static QDate parseDate(QString const& text);
    // "HH:mm:ss", "HH:mm", "h:mm AP", "hhmm", "HH_mm", the first that fits winning; throws the
    // formatting-problem DataException when none fits.
    static QTime parseTime(QString const& text);
    // The cells of one line: one trailing comma is dropped, then the line is split at commas
    // outside double quotes; a cell that starts with a double quote is quoted up to its closing
    // quote (a doubled quote inside stays two quotes). Cells are not trimmed. Never throws.
    static QStringList parseQuotedCSV(QString line);
    // A line that is empty after trimming, or whose cells are all empty after trimming (a row
    // of commas).
    static bool isBlankLine(QString const& line);
    // The cells of a line without its trailing empty cells.
    static QStringList parseQuotedCSVTrimmed(QString const& line);
    // The formatting-problem exception ("There is a formatting problem in this file.").
    [[noreturn]] static void throwFormattingProblem();
    // The truncated-file exception.
    [[noreturn]] static void throwTruncated();

    JyxReference<Store> parseFile(QString const& fileName, QList<QString>& sourceFiles,
        QMap<int, JyxReference<Channel>> const& channelMap, QMap<QString, QStringList>& warnings,
        QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData, QObject* progressReceiver,
        char const* progressMember) const override;
    JyxReference<Store> parseFileWithLayouts(QString const& fileName, QList<QString>& sourceFiles,
        QMap<int, JyxReference<Channel>> const& channelMap, QMap<QString, QStringList>& warnings,
        QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData, QList<JyxReference<TrackLayout>> const& layouts,
        QObject* progressReceiver, char const* progressMember) const override;
    // One pair: getFileExtension(), getFileTypeName().
    QList<QPair<QString, QString>> getFileTypes() const override;
    // Equal to getFileExtension(), case-sensitive, dot included.
    bool parsesExtension(QString const& extension) const override;

    // The translated name of the file type in file dialogs.
    virtual QString getFileTypeName() const = 0;
    virtual QString getFileExtension() const;

protected:
    GenericCSVParser() = default;

    // A last look at the parsed run, with the metadata it was read with, before the final pass;
    // warnings go under the file's name. The base does nothing.
    virtual void finishRun(QString const& fileName, Metadata const& metadata, Run& run,
        QMap<QString, QStringList>& warnings) const;
    // The final pass over the parsed store, with the layouts the caller passed.
    virtual void doPostProcessing(
        JyxReference<Store> const& store, QList<JyxReference<TrackLayout>> const& layouts) const = 0;
    // Reads the header rows and every further line up to the first data row. Fills channels
    // (column to channel), unmappedColumns (column to header text) and unmapped.channels, and
    // sets keyColumn (the column that orders the rows and whose fall marks a new lap) and
    // timeColumn (elapsed seconds, -1 when none); both come in as -1.
    virtual void readColumnHeaders(LineReader& stream, QMap<int, ParserChannel>& channels,
        QMap<int, QString>& unmappedColumns, ParserUnmappedData& unmapped, int& keyColumn, int& timeColumn,
        JyxReference<Store> const& store, double sampleRate) const
        = 0;
    // Throws (as a rule WrongFileFormatException) when the metadata are not of this format.
    virtual void checkFormat(Metadata const& metadata) const = 0;
    // Reads the metadata block from the start of the file through the line that ends it.
    virtual void readMetadata(QString const& fileName, LineReader& stream, Metadata& metadata) const = 0;
    // The value stored for a number of a mapped column. Called on the threads that read a
    // large file's rows, several at once.
    virtual double convertValue(ParserChannel const& parserChannel, double value) const = 0;
    // convertValue on each of `count` numbers of a mapped column, in place: the parse converts a
    // column at once where it can, which a subclass may do without a call per value. Called on
    // the threads that read a large file's rows too, several at once.
    virtual void convertValues(ParserChannel const& parserChannel, double* values, std::size_t count) const;
    // Whether channels that count from zero at every lap are made continuous over the run.
    virtual bool shouldResetChannels() const;
    // Whether the row that closes a lap keeps its own time (else it is placed at the lap's
    // listed end).
    virtual bool shouldUseCalculatedLapTimeForNewLap() const;
    // The encoding of lines that are not valid UTF-8: ISO-8859-1.
    virtual QTextCodec* getCodec() const;
    // The store the parse of a smaller file builds its run in: a new in-memory SQLite store.
    virtual JyxReference<Store> newScratchStore() const;
    // The store the parse of a file of at least fileStoreThreshold() bytes builds its run in: a
    // new SQLite store in a temporary file of the data folder's Temp, deleted with the store.
    virtual JyxReference<Store> newFileScratchStore() const;
    // FILE_STORE_THRESHOLD.
    virtual qint64 fileStoreThreshold() const;
    // In how many stretches of whole lines, each read on a thread of its own, the parse reads
    // the data rows when the header rows and data rows after the metadata take `dataBytes` bytes
    // (1: on the calling thread alone). Asked once the file is recognised, before the store is
    // made. The result is the same either way. The base: 1 under 4 MiB, else the processors up
    // to 8.
    virtual int dataChunks(qint64 dataBytes) const;
    // The clock (ms, never going back) that times the progress reports of a parse; none: the
    // steady clock. For tests, which move it themselves.
    virtual std::function<qint64()> progressClock() const { return {}; }

};
