#pragma once
// The reader of ZIP archives of comma-separated files exported from a Torvix lap timer's data
// (".zip", parser type 21). The archive holds one metadata file (name matching "SN.*csv": date
// and time, track name, lap times) and data files named "LAP_<n>_<...>.csv" (one column per
// channel, one row every 0.1 s), ordered by their number n; names are matched whatever their
// letter case, and other entries (a read-me) are left alone. It builds one run: start time, a
// track and layout named after the metadata's track, laps from the lap times, one series per
// column recognised as a Torvix channel and unmapped source channels for the others. The run's
// checksum is that of the archive, as predictChecksum gives it. Lap times past the last row (an
// export cut short) end no lap: the last lap ends with the data, with a warning.
//
// An archive of more than one export is refused with a message: its metadata and data files in
// more than one folder, two of one name, two data files of one lap number (LAP_1_A.csv and
// LAP_01_A.csv), or two metadata files (first lines of five fields or more). Of several data
// files, one whose lap number is past the range of a whole number is refused naming it. A
// temporary folder that cannot be made is refused naming the folder and the reason. The files
// are laid out flat in a temporary folder under the data folder's "Temp" that is
// removed whatever happens; each is unpacked when it is opened, on the import's budget (see
// ZipExtraction.h) and to no more than an export's file holds (about 180 MB), and removed as soon
// as it is read or passed over; the other entries are never unpacked. Unpacking and reading the
// files and storing their values report progress to the parse's receiver (each file an equal
// share of the range and the storing one more, before the checksum pass reports its own), and a
// cancel there ends the parse.
//
// What an export may hold is bounded by what a lap timer records: 11,665,408 values (its memory's
// bytes) and 255 laps (its lap count is one byte). The values are held as numbers until the files
// are read; then each column goes into the store in the store's own encoding and is let go.
// Stateless: one instance serves the whole process. A failed parse closes its scratch store.

#include "import/framework/Parser.h"

#include <QStringList>

#include <functional>

class TorvixCSVParser : public Parser
{
public:
    // The spacing of the data rows: 0.1 s.
    static qint64 const DATA_TIME_INTERVAL;

    TorvixCSVParser() = default;
    ~TorvixCSVParser() override;

    JyxReference<Store> parseFile(QString const& fileName, QList<QString>& sourceFiles,
        QMap<int, JyxReference<Channel>> const& channelMap, QMap<QString, QStringList>& warnings,
        QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData, QObject* progressReceiver,
        char const* progressMember) const override;
    // {".zip", "TORVIX zipped csv files"}.
    QList<QPair<QString, QString>> getFileTypes() const override;
    // ".zip" after lower-casing.
    bool parsesExtension(QString const& extension) const override;
    ParserType getType() const override;
    // Every channel with a Torvix id, keyed by it; the later of two channels of one id wins.
    QMap<int, JyxReference<Channel>> getChannelMap(ChannelSet const& channels) const override;

    // Sort order of data files: by the whole number after the first "_" of the file name. Throws
    // DataException "I'm sorry. I could not open that file." when a name has no such part or a
    // negative one, and "I'm sorry. There is a formatting problem in this file." when it is no
    // whole number.
    static bool compareNames(QString const& a, QString const& b);
    // The fields of one line: one trailing comma dropped; without a double quote split at every
    // comma; with one, split at every "," between quotes, the outer quotes removed.
    static QStringList parseQuotedCSV(QString line);

protected:
    // The scratch store the run is built in (tests may substitute their own).
    virtual JyxReference<Store> newScratchStore() const;
    // The clock (ms, never going back) that times the progress reports of a parse; none: the
    // steady clock. For tests, which move it themselves.
    virtual std::function<qint64()> progressClock() const { return {}; }
};
