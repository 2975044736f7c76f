#pragma once
// The comma-separated exports of AiM data loggers (".csv"): a metadata block of key and value
// lines, the header rows (column names, possibly a row that is not used, the units), an empty
// line, then the data rows. Columns are placed through the AiM channel table; the time and
// distance columns only order the rows and are never stored.
//
// Both dialects of the export are read: the older one ("Venue", "User", one cell per value,
// three header rows) and the one the current analysis software writes ("Session", "Racer",
// values spread over several cells, rows padded with empty cells, two header rows). A column
// the export names "<name> dup <N>" (a channel it writes a second time) is read as <name> when
// no other column of the file takes that channel, and offered for manual mapping otherwise.
//
// An export cut short (the recording stopped, the file was truncated) may still list beacon
// markers past its last sample. A marker at or past the last sample ends no lap: the last lap
// ends with the data, and the file gets a warning of how far its last marker lies past the data.

#include "import/csv/GenericCSVParser.h"

class AIMCSVParser : public GenericCSVParser
{
public:
    AIMCSVParser() = default;

    ParserType getType() const override;
    // AiM channel id to channel, for every channel with an AiM id; the later of two channels of
    // one id wins.
    QMap<int, JyxReference<Channel>> getChannelMap(ChannelSet const& channels) const override;
    QString getFileTypeName() const override;

protected:
    // The last lap cut back to the last sample when the beacon markers reach past it, with a
    // warning of how far the last marker lies past the data.
    void finishRun(QString const& fileName, Metadata const& metadata, Run& run,
        QMap<QString, QStringList>& warnings) const override;
    void doPostProcessing(
        JyxReference<Store> const& store, QList<JyxReference<TrackLayout>> const& layouts) const override;
    void readColumnHeaders(LineReader& stream, QMap<int, ParserChannel>& channels,
        QMap<int, QString>& unmappedColumns, ParserUnmappedData& unmapped, int& keyColumn, int& timeColumn,
        JyxReference<Store> const& store, double sampleRate) const override;
    void checkFormat(Metadata const& metadata) const override;
    void readMetadata(QString const& fileName, LineReader& stream, Metadata& metadata) const override;
    double convertValue(ParserChannel const& parserChannel, double value) const override;
    void convertValues(ParserChannel const& parserChannel, double* values, std::size_t count) const override;
};
