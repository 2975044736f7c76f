#pragma once
// The data rows of a large text export read in stretches of whole lines, each on a thread of its
// own, straight into GenericCSVParser's tables at the stretch's place; what must go in row order
// (row times, laps) follows over the joined tables. Every line feed ends a line, inside quotes
// too, so a stretch can begin after any line feed and reads the very lines a reader from the
// start reads.

#include "import/csv/GenericCSVParser.h"
#include "import/csv/internal/CSVBounds.h"
#include "import/csv/internal/CSVRows.h"
#include "import/csv/internal/SampleColumns.h"
#include "model/platform/AvailableMemory.h"

#include <QFile>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

class QTextCodec;

namespace CSVParse {

// Data rows of fewer bytes are read on the calling thread only.
constexpr qint64 PARALLEL_PARSE_BYTES = qint64(4) << 20;
// The most stretches a file is read in.
constexpr int MAX_PARSE_CHUNKS = 8;

// One stretch of the data rows: whole lines from `begin` up to `end`.
struct Chunk
{
    qint64 begin = 0;
    qint64 end = 0;
    // Its lines: at least its rows, which are written from `firstRow` on. Where every line is a
    // row, the stretches' rows lie packed as they are read.
    size_t lines = 0;
    size_t firstRow = 0;
    size_t rows = 0;
    // Blank lines and keyless rows after its last row (all its lines when it has no row).
    qint64 pendingAtEnd = 0;
    // Whether its first line that is not blank has a key cell (-1: every line is blank), and
    // whether its last one is a row.
    int firstLineHasKey = -1;
    bool endsWithRow = false;
    // Per channel: the rows that give it a value, and the first of them (within the stretch).
    std::vector<size_t> counts;
    std::vector<size_t> firstRows;
    // Bytes read so far, for the progress.
    std::atomic<qint64> read{0};
    // What ended its reading, if anything.
    std::exception_ptr error;
};

// Opens the file at `position`; the unreadable-file error when it cannot.
void openAt(QFile& file, qint64 position);

// The starts of up to `count` stretches of about equal size of [begin, size), each the start
// of a line: fewer where lines are long.
std::vector<qint64> stretchStarts(QString const& fileName, qint64 begin, qint64 size, int count);

// The lines in the chunk: its line feeds, and one more when its last byte is none (the last line
// of a file without a final line feed, or a chunk that could not be read to its end).
size_t countLines(QString const& fileName, Chunk const& chunk, std::atomic<bool> const& stop);

// Calls work(chunk) for every chunk, each on a thread of its own, keeping what a chunk throws in
// the chunk. Meanwhile the calling thread reports the progress when due (the file position
// reached: position()); when a report throws (the user cancelled), `stop` is set, the threads
// are waited for and the exception leaves.
template <typename Position, typename Work>
void runOnThreads(std::vector<Chunk>& chunks, std::atomic<bool>& stop, Parser::FileWithProgressReport& file,
    Position const& position, Work const& work)
{
    std::mutex mutex;
    std::condition_variable finished;
    size_t done = 0;
    std::vector<std::thread> threads;
    threads.reserve(chunks.size());
    try {
        for (Chunk& chunk : chunks) {
            threads.emplace_back([&, chunk = &chunk] {
                try {
                    work(*chunk);
                } catch (...) {
                    chunk->error = std::current_exception();
                }
                std::lock_guard<std::mutex> lock(mutex);
                ++done;
                finished.notify_one();
            });
        }
        std::unique_lock<std::mutex> lock(mutex);
        while (done < chunks.size()) {
            finished.wait_for(lock, std::chrono::milliseconds(10));
            lock.unlock();
            file.reportProgressIfDue(position());
            lock.lock();
        }
    } catch (...) {
        stop = true;
        for (std::thread& thread : threads)
            thread.join();
        throw;
    }
    for (std::thread& thread : threads)
        thread.join();
}

// The lines of the stretches of a file from `begin` on, counted on threads of their own while the
// parse goes on (the store made, the header rows read): the data rows begin there or a little
// later, and the first stretch then loses the lines before them. A count left unused is stopped
// and waited for when it goes.
class StretchCount
{
public:
    StretchCount(QString const& fileName, qint64 begin, qint64 size, int count);
    ~StretchCount();
    StretchCount(StretchCount const&) = delete;
    StretchCount& operator=(StretchCount const&) = delete;

    // The stretches of the rows from `rowsBegin` on, with their lines: false, with `chunks` left
    // as it is, when the count is of no use for them (the file did not split, or the rows begin
    // past the first stretch). Waits for the count and throws what it met.
    bool take(qint64 rowsBegin, std::vector<Chunk>& chunks);

private:
    qint64 end(size_t i) const { return i + 1 < m_starts.size() ? m_starts[i + 1] : m_size; }
    void stop();

    QString const m_fileName;
    qint64 const m_begin;
    qint64 const m_size;
    std::vector<qint64> const m_starts;
    std::vector<size_t> m_lines;
    std::vector<std::exception_ptr> m_errors;
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// What the pass over the data rows reads: the rows from `begin` to `end`, split up to
// `lastColumn`.
struct RowPass
{
    QString fileName;
    QTextCodec* codec = nullptr;
    qint64 begin = 0;
    qint64 end = 0;
    int keyColumn = -1;
    int lastColumn = -1;
    size_t channels = 0;
    bool keepOffsets = false;
    // Whether the series are stored in memory (parseBytes).
    bool storeInMemory = false;
};

// Reads the data rows into `rows` as a reader from pass.begin to pass.end does, in the stretches
// `counted` gives (else in `count` stretches counted here), on threads of their own;
// readCells(row, put) gives put(channel, value) the row's values of the mapped channels, and
// convertRows(first, count) converts the values of rows read, on the thread that read them.
// False, with nothing read, when the file does not split or its lines would take more room than
// the rows of the file can fill (many blank lines): the caller then reads the rows itself. The
// first exception of a stretch, in file order, leaves as the reader from the start would meet it.
template <typename ReadCells, typename ConvertRows>
bool readRowsInStretches(RowPass const& pass, StretchCount& counted, int count, Parser::FileWithProgressReport& file,
    ReadCells const& readCells, ConvertRows const& convertRows, DataRows& rows)
{
    qint64 const size = pass.end;
    std::vector<Chunk> chunks;
    std::atomic<bool> stop{false};
    if (!counted.take(pass.begin, chunks)) {
        std::vector<qint64> const starts = stretchStarts(pass.fileName, pass.begin, size, count);
        if (starts.size() < 2)
            return false;
        chunks = std::vector<Chunk>(starts.size());
        for (size_t i = 0; i < chunks.size(); ++i) {
            chunks[i].begin = starts[i];
            chunks[i].end = i + 1 < starts.size() ? starts[i + 1] : size;
        }
        runOnThreads(
            chunks, stop, file, [&pass] { return pass.begin; },
            [&](Chunk& chunk) { chunk.lines = countLines(pass.fileName, chunk, stop); });
    }
    size_t lines = 0;
    for (Chunk& chunk : chunks) {
        if (chunk.error)
            std::rethrow_exception(chunk.error);
        chunk.firstRow = lines;
        lines += chunk.lines;
    }
    // More lines than the bytes allow may still be fewer rows (blank or keyless lines): the
    // reading row by row counts them exactly.
    if (lines > size_t(Parser::MAX_SERIES_SAMPLES) || !valuesFitBytes(lines, pass.channels, size - pass.begin))
        return false;
    requireMemoryFor(parseBytes(lines, pass.channels, pass.storeInMemory));

    rows.keys.resize(lines);
    rows.gaps.resize(lines + 1);
    rows.nextHasKey.resize(lines);
    if (pass.keepOffsets)
        rows.offsets.resize(lines);
    rows.samples.reserve(lines);
    auto const position = [&] {
        qint64 reached = pass.begin;
        for (Chunk const& chunk : chunks)
            reached += chunk.read.load(std::memory_order_relaxed);
        return reached;
    };
    runOnThreads(chunks, stop, file, position, [&](Chunk& chunk) {
        SampleRowWriter samples(rows.samples, false, chunk.firstRow);
        QFile input(pass.fileName);
        openAt(input, chunk.begin);
        GenericCSVParser::LineReader reader(&input, pass.codec);
        Row row;
        int blanks = 0;
        qint64 pending = 0;
        bool previousHasKey = false;
        size_t count = 0;
        unsigned rowsSinceCheck = 0;
        for (;;) {
            bool const present = readRow(reader, row, blanks, pass.lastColumn, chunk.end);
            pending += blanks;
            if (!present)
                break;
            if (++rowsSinceCheck == PROGRESS_CHECK_ROWS) {
                rowsSinceCheck = 0;
                if (stop.load(std::memory_order_relaxed))
                    return;
                chunk.read.store(row.offset - chunk.begin, std::memory_order_relaxed);
            }
            bool const hasKey = int(row.cells.size()) > pass.keyColumn;
            if (chunk.firstLineHasKey < 0)
                chunk.firstLineHasKey = hasKey ? 1 : 0;
            if (previousHasKey)
                rows.nextHasKey[chunk.firstRow + count - 1] = hasKey ? 1 : 0;
            previousHasKey = hasKey;
            if (!hasKey) {
                ++pending;
                continue;
            }
            // More rows than the counted lines: the file changed since it was counted.
            if (count == chunk.lines)
                throwFileChanged(pass.fileName);
            size_t const index = chunk.firstRow + count;
            samples.beginRow();
            readCells(row, [&samples](size_t channel, double value) { samples.put(channel, value); });
            rows.keys[index] = keyValue(row, pass.keyColumn);
            rows.gaps[index] = pending;
            pending = 0;
            rows.nextHasKey[index] = 0;
            if (pass.keepOffsets)
                rows.offsets[index] = row.offset;
            ++count;
        }
        samples.flush();
        convertRows(chunk.firstRow, count);
        chunk.counts = std::move(samples.counts());
        chunk.firstRows = std::move(samples.firstRows());
        chunk.rows = count;
        chunk.pendingAtEnd = pending;
        chunk.endsWithRow = previousHasKey;
        chunk.read.store(chunk.end - chunk.begin, std::memory_order_relaxed);
    });
    for (Chunk const& chunk : chunks) {
        if (chunk.error)
            std::rethrow_exception(chunk.error);
    }

    // The stretches joined: the rows packed together, in file order.
    size_t packed = 0;
    qint64 pending = 0;
    std::vector<size_t> counts(pass.channels, 0);
    std::vector<size_t> firstRows(pass.channels, 0);
    for (size_t c = 0; c < chunks.size(); ++c) {
        Chunk const& chunk = chunks[c];
        if (chunk.rows == 0) {
            pending += chunk.pendingAtEnd;
            continue;
        }
        if (chunk.endsWithRow) {
            // The line after its last row lies in a later stretch.
            for (size_t next = c + 1; next < chunks.size(); ++next) {
                if (chunks[next].firstLineHasKey >= 0) {
                    rows.nextHasKey[chunk.firstRow + chunk.rows - 1] = chunks[next].firstLineHasKey ? 1 : 0;
                    break;
                }
            }
        }
        rows.gaps[chunk.firstRow] += pending;
        pending = chunk.pendingAtEnd;
        if (chunk.firstRow != packed) {
            auto const move = [&](auto& table) {
                std::memmove(table.data() + packed, table.data() + chunk.firstRow, chunk.rows * sizeof(table[0]));
            };
            move(rows.keys);
            move(rows.gaps);
            move(rows.nextHasKey);
            if (pass.keepOffsets)
                move(rows.offsets);
            rows.samples.moveRows(chunk.firstRow, packed, chunk.rows);
        }
        for (size_t i = 0; i < pass.channels; ++i) {
            if (chunk.counts[i] == 0)
                continue;
            if (counts[i] == 0)
                firstRows[i] = packed + chunk.firstRows[i];
            counts[i] += chunk.counts[i];
        }
        packed += chunk.rows;
    }
    rows.gaps[packed] = pending;
    rows.keys.resize(packed);
    rows.gaps.resize(packed + 1);
    rows.nextHasKey.resize(packed);
    if (pass.keepOffsets)
        rows.offsets.resize(packed);
    rows.samples.setRows(packed, std::move(counts), std::move(firstRows));
    return true;
}

} // namespace CSVParse
