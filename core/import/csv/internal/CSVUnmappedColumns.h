#pragma once
// The unmapped columns of a parsed text export, read from the file again when one is asked for: a
// wide export's hundred-odd unmapped columns would otherwise be held in memory, sample by sample,
// while only a few are ever mapped. The parse keeps the position and the time of every row that
// gave samples; a column read later gets the samples the parse would have collected, in the
// same order. The file stays open with the source; a file changed since the parse (size or
// modification time) is refused at every read.

#include "import/framework/Parser.h"
#include "model/platform/LargeBuffers.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QVector>

#include <vector>

class QTextCodec;

namespace CSVParse {

class CSVUnmappedColumns : public ParserSampleSource
{
public:
    // `offsets` and `times`: per row that gave samples, its position in the file and its time;
    // `columns`: per unmapped name, its file columns in ascending order.
    CSVUnmappedColumns(QString const& fileName, qint64 size, QDateTime modified, QTextCodec* codec,
        LargeArray<qint64> offsets, LargeArray<qint64> times, std::vector<std::vector<int>> columns);

    // Opens the file; false when it cannot be opened. The parse's own checks of the file follow
    // at every read.
    bool open();

    QVector<Measurement> samples(int column) const override;
    int sampleCount(int column) const override;

private:
    [[noreturn]] void throwChanged() const;

    // Calls take(time, value) for every sample of the column, in row order; the later of two
    // file columns of one name wins within a row.
    template <typename Take> void read(int column, Take const& take) const;

    mutable QFile m_file;
    qint64 const m_size;
    QDateTime const m_modified;
    QTextCodec* const m_codec;
    // Per row that gave samples: its position in the file and its time.
    LargeArray<qint64> const m_offsets;
    LargeArray<qint64> const m_times;
    // Per unmapped name: its file columns in ascending order.
    std::vector<std::vector<int>> const m_columns;
    // Sample counts found so far (-1: not yet).
    mutable std::vector<int> m_counts;
};

} // namespace CSVParse
