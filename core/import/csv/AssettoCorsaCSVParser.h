#pragma once
// The telemetry files that the system's plug-in for the Assetto Corsa simulator writes (".csv").
// The simulator gives no positions, so every sample gets a latitude and longitude walked along
// the car's heading and travelled distance from the start/finish point of the matching track
// layout. Not offered by the parser registry; called with the simulator's track layouts.

#include "import/csv/GenericCSVParser.h"

#include "model/values/Location2D.h"

#include <QDir>

class AssettoCorsaCSVParser : public GenericCSVParser
{
public:
    AssettoCorsaCSVParser() = default;

    ParserType getType() const override;
    // Assetto Corsa channel id to channel, for every channel with such an id.
    QMap<int, JyxReference<Channel>> getChannelMap(ChannelSet const& channels) const override;
    QString getFileTypeName() const override;

    // The folder "Quorvane Data" among the user's documents folders; an empty path (the working
    // directory) when there is none.
    static QDir getDefaultDir();
    // The run's data of the first channel of the set with that type; null when there is none.
    static JyxReference<Data> getDataFromChannelType(
        JyxReference<Run> const& run, ChannelSet const& channels, Channel::Type type);
    // Walks the run's samples from the start/finish point of its layout and stores the positions
    // as new computed latitude and longitude series.
    static void calculateGpsCoordinatesFromRunName(
        JyxReference<Run> run, QList<JyxReference<TrackLayout>> const& layouts);
    // The point reached from (latitude, longitude) in degrees after `distance` metres towards
    // `heading` (radians clockwise from north) on a spherical earth.
    static Location2D convertHeadingDistanceToGps(double latitude, double longitude, double heading, double distance);
    // Stores the series as new computed data of the run's latitude and longitude channels; a
    // series whose channel the run lacks is not stored.
    static void addLatitudeAndLongitudeChannels(JyxReference<Run> const& run,
        QVector<Measurement> const& latitudes, QVector<Measurement> const& longitudes);

protected:
    void doPostProcessing(
        JyxReference<Store> const& store, QList<JyxReference<TrackLayout>> const& layouts) const override;
    void readColumnHeaders(LineReader& stream, QMap<int, ParserChannel>& channels,
        QMap<int, QString>& unmappedColumns, ParserUnmappedData& unmapped, int& keyColumn, int& timeColumn,
        JyxReference<Store> const& store, double sampleRate) const override;
    void checkFormat(Metadata const& metadata) const override;
    void readMetadata(QString const& fileName, LineReader& stream, Metadata& metadata) const override;
    double convertValue(ParserChannel const& parserChannel, double value) const override;
    void convertValues(ParserChannel const& parserChannel, double* values, std::size_t count) const override;
    bool shouldResetChannels() const override;
    bool shouldUseCalculatedLapTimeForNewLap() const override;
};
