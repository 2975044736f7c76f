/*
 * Reads a column's samples back from the text file by walking its lines and stopping at each row
 * position the parse recorded. samples() and sampleCount() share read() and differ only in what
 * they do with each sample. Both leave the count in m_counts, so a later sampleCount() needs no
 * pass over the file. open() must have succeeded first, and calls must not overlap, since these
 * const methods move the one file's position.
 */
#include "import/csv/internal/CSVUnmappedColumns.h"
#include "import/csv/internal/CSVRows.h"

#include "import/csv/GenericCSVParser.h"

#include <utility>

namespace CSVParse {

CSVUnmappedColumns::CSVUnmappedColumns(QString const& fileName, qint64 size, QDateTime modified, QTextCodec* codec,
    LargeArray<qint64> offsets, LargeArray<qint64> times, std::vector<std::vector<int>> columns)
    : m_file(fileName)
    , m_size(size)
    , m_modified(std::move(modified))
    , m_codec(codec)
    , m_offsets(std::move(offsets))
    , m_times(std::move(times))
    , m_columns(std::move(columns))
    , m_counts(m_columns.size(), -1)
{
}

template <typename Take> void CSVUnmappedColumns::read(int column, Take const& take) const
{
    std::vector<int> const& fileColumns = m_columns.at(size_t(column));
    if (m_offsets.empty() || fileColumns.empty())
        return;
    if (m_file.size() != m_size || m_file.fileTime(QFileDevice::FileModificationTime) != m_modified)
        throwChanged();
    GenericCSVParser::LineReader reader(&m_file, m_codec);
    reader.seek(m_offsets.front());
    // The columns ascend, so the last one bounds how far each row has to be split.
    int const last = fileColumns.back();
    Row row;
    for (size_t i = 0; i < m_offsets.size(); ++i) {
        // Lines the parse passed over (blank, or without a key) lie between two rows.
        qint64 position;
        for (;;) {
            position = reader.pos();
            if (position >= m_offsets[i])
                break;
            if (!reader.readLine(row.data, row.size))
                throwChanged();
        }
        // Passing the recorded position without landing on it means the lines no longer start
        // where the parse found them.
        if (position != m_offsets[i] || !reader.readLine(row.data, row.size))
            throwChanged();
        row.split(last);
        bool has = false;
        double value = 0.0;
        for (int const fileColumn : fileColumns) {
            double number;
            // A short row or an unreadable cell leaves an earlier value standing: with columns 3
            // and 7, 1.5 in 3 and no number in 7 give 1.5.
            if (size_t(fileColumn) < row.cells.size() && readNumber(row.cells[size_t(fileColumn)], number)) {
                value = number;
                has = true;
            }
        }
        if (has)
            take(m_times[i], value);
    }
}

bool CSVUnmappedColumns::open()
{
    return m_file.open(QIODevice::ReadOnly);
}

QVector<Measurement> CSVUnmappedColumns::samples(int column) const
{
    QVector<Measurement> values;
    int const known = m_counts.at(size_t(column));
    // A row gives at most one sample, so the number of rows is enough room while the count is
    // unknown.
    reserveLargeBuffer(values, known >= 0 ? known : int(m_offsets.size()));
    read(column, [&values](qint64 time, double value) { values.append(Measurement(time, value)); });
    m_counts[size_t(column)] = values.size();
    return values;
}

int CSVUnmappedColumns::sampleCount(int column) const
{
    int& count = m_counts[size_t(column)];
    if (count < 0) {
        int counted = 0;
        read(column, [&counted](qint64, double) { ++counted; });
        // Stored only after a whole pass, so a read that throws leaves the count unknown.
        count = counted;
    }
    return count;
}

void CSVUnmappedColumns::throwChanged() const
{
    throwFileChanged(m_file.fileName());
}

} // namespace CSVParse
