/*
 * Converts data files into tab-separated tables with one row per time step and one column per
 * channel. convertToTsv imports each file into a scratch store and passes it to convertStoreToTsv,
 * which collects all columns first and opens the output only when none is missing. A file that is
 * refused leaves a message on standard error, and the loop goes on with the next.
 */
#include "tools/ConvertToTsv.h"

#include "import/framework/ImportDriver.h"
#include "model/entities/Run.h"
#include "model/storage/Store.h"
#include "model/views/DataView.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QVector>

#include <algorithm>
#include <cstdio>

// The order here is the order of the columns, in the heading as well as in the rows.
QList<Channel::Type> const TSV_CHANNEL_TYPES = {
    Channel::TYPE_ACCELEROMETER_X_AXIS,
    Channel::TYPE_ACCELEROMETER_Y_AXIS,
    Channel::TYPE_ACCELEROMETER_Z_AXIS,
    Channel::TYPE_GYROSCOPE_X_AXIS,
    Channel::TYPE_GYROSCOPE_Y_AXIS,
    Channel::TYPE_GYROSCOPE_Z_AXIS,
    Channel::TYPE_GPS_SPEED,
    Channel::TYPE_HEADING,
    Channel::TYPE_ALTITUDE,
    Channel::TYPE_LONGITUDE,
    Channel::TYPE_LATITUDE,
};

namespace {
double constexpr SAMPLE_STEP = 0.1;
// Seventeen significant digits are enough to read any double back exactly, so the text loses
// nothing.
int constexpr SIGNIFICANT_DIGITS = 24;
} // namespace

void convertStoreToTsv(JyxReference<Store> const& store, QString const& path, QTextStream& diagnostics)
{
    RunList const runs = store->getRuns();
    if (runs.size() != 1) {
        diagnostics << "Need exactly one run in " << path << '\n';
        return;
    }
    JyxReference<Run> const run = runs.first();
    ChannelSet const offered = run->getChannelsWithDataView(Jyx::MODE_KART);
    QList<JyxReference<Channel>> channels;
    for (Channel::Type const type : TSV_CHANNEL_TYPES) {
        ChannelSet const ofType = offered.getChannelsWithType(type);
        // None and several are both refused: with two channels of a type it would be unclear which
        // one fills the column.
        if (ofType.size() != 1) {
            diagnostics << path << " doesn't have exactly one channel of type " << int(type) << '\n';
            return;
        }
        channels.append(*ofType.begin());
    }
    QList<QVector<double>> series;
    int rows = -1;
    for (JyxReference<Channel> const& channel : channels) {
        JyxReference<DataView> const view = run->getDataView(channel, QColor(), true, true, true);
        QVector<double> const values
            = view ? view->getValues(view->getMinX(), view->getMaxX(), SAMPLE_STEP) : QVector<double>();
        if (values.isEmpty()) {
            diagnostics << path << " doesn't have data for " << int(channel->getType()) << '\n';
            return;
        }
        // The shortest series sets the row count, so at(j) below stays in range for each column;
        // -1 means no series yet. Lengths 600, 598 and 601 give 598 rows.
        rows = rows < 0 ? values.size() : std::min(rows, int(values.size()));
        series.append(values);
    }

    // Only the file name is kept: "data/a.xyz" becomes "a.xyz.csv" in the process's current
    // folder, and an existing file of that name is replaced.
    QFile output(QFileInfo(path).fileName() + QStringLiteral(".csv"));
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        diagnostics << "Could not open output for " << path << '\n';
        return;
    }
    QTextStream out(&output);
    out.setRealNumberPrecision(SIGNIFICANT_DIGITS);
    out << "Time";
    for (JyxReference<Channel> const& channel : channels)
        out << '\t' << channel->getShortDisplayName();
    out << '\n';
    for (int j = 0; j < rows; ++j) {
        out << j * SAMPLE_STEP;
        for (QVector<double> const& values : series)
            out << '\t' << values.at(j);
        out << '\n';
    }
}

// The result is 0 even when files were refused, so the messages are the only sign of that. An
// exception from the import is not caught here and ends the loop.
int convertToTsv(QStringList const& files)
{
    QFile errorFile;
    errorFile.open(stderr, QIODevice::WriteOnly);
    QTextStream diagnostics(&errorFile);
    for (QString const& path : files) {
        QList<QString> sourceFiles;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
        JyxReference<Store> const scratch
            = parseFile(path, sourceFiles, warnings, unmapped, JyxReference<Store>(), nullptr, nullptr);
        bool const warned = std::any_of(
            warnings.cbegin(), warnings.cend(), [](QStringList const& list) { return !list.isEmpty(); });
        if (warned) {
            diagnostics << "Warnings while importing " << path << '\n';
            // Flushed per file, so the messages appear before the next import begins.
            diagnostics.flush();
            continue;
        }
        convertStoreToTsv(scratch, path, diagnostics);
        diagnostics.flush();
    }
    return 0;
}
