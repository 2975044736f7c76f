/*
 * Cuts a file into stretches that begin at line starts and counts the lines of each on a thread of
 * its own. StretchCount starts counting in its constructor, before it is told where the data rows
 * begin; take() then waits for the threads and corrects the first stretch for the lines ahead of
 * the rows. Each thread writes only its own entries of m_lines and m_errors, so they need no lock,
 * and m_stop is the signal that ends them early.
 */
#include "import/csv/internal/CSVStretches.h"

#include <QByteArray>

#include <algorithm>

namespace CSVParse {

namespace {

// Bytes read at a time when looking for line feeds: a block that stays in the processor's cache
// and takes little fresh memory.
constexpr qint64 SCAN_BLOCK = 1 << 16;

} // namespace

void openAt(QFile& file, qint64 position)
{
    if (!file.open(QIODevice::ReadOnly) || !file.seek(position))
        throwUnreadable();
}

std::vector<qint64> stretchStarts(QString const& fileName, qint64 begin, qint64 size, int count)
{
    QFile input(fileName);
    openAt(input, begin);
    std::vector<qint64> starts{begin};
    QByteArray buffer(int(SCAN_BLOCK), Qt::Uninitialized);
    // From 0 to 1,000 in four stretches, the second is sought from byte 249, so a line feed there
    // makes it start at 250. Where a long line has already carried the last start past the split,
    // the search goes on from that start, which keeps the starts strictly rising.
    for (int i = 1; i < count; ++i) {
        // The line feed at or after the byte before the even split.
        qint64 position = std::max(starts.back(), begin + (size - begin) / count * i - 1);
        if (!input.seek(position))
            throwUnreadable();
        qint64 const from = position;
        qint64 next = -1;
        // A line longer than any read ends the splitting: its stretch refuses it.
        while (next < 0 && position - from <= GenericCSVParser::MAX_LINE_LENGTH) {
            qint64 const read = input.read(buffer.data(), SCAN_BLOCK);
            if (read <= 0)
                break;
            if (auto const* feed = static_cast<char const*>(std::memchr(buffer.constData(), '\n', size_t(read))))
                next = position + (feed - buffer.constData()) + 1;
            position += read;
        }
        // A start at the end of the file would make an empty stretch, so fewer than count starts
        // may come back.
        if (next < 0 || next >= size)
            break;
        starts.push_back(next);
    }
    return starts;
}

size_t countLines(QString const& fileName, Chunk const& chunk, std::atomic<bool> const& stop)
{
    QFile input(fileName);
    openAt(input, chunk.begin);
    QByteArray buffer(int(SCAN_BLOCK), Qt::Uninitialized);
    size_t lines = 0;
    // Starting as if after a line feed makes an empty chunk count as no lines.
    char last = '\n';
    for (qint64 left = chunk.end - chunk.begin; left > 0 && !stop.load(std::memory_order_relaxed);) {
        qint64 const read = input.read(buffer.data(), std::min(left, SCAN_BLOCK));
        if (read <= 0) {
            last = 0;
            break;
        }
        char const* p = buffer.constData();
        char const* const end = p + read;
        // After a line feed in the last byte, p equals end and the search over zero bytes ends the
        // loop.
        while ((p = static_cast<char const*>(std::memchr(p, '\n', size_t(end - p))))) {
            ++lines;
            ++p;
        }
        last = end[-1];
        left -= read;
    }
    // A last line without a line feed counts too: "a\nb" and "a\nb\n" both hold two lines.
    return last == '\n' ? lines : lines + 1;
}

// m_lines and m_errors take their sizes from m_starts, so the class must declare m_starts before
// them.
StretchCount::StretchCount(QString const& fileName, qint64 begin, qint64 size, int count)
    : m_fileName(fileName)
    , m_begin(begin)
    , m_size(size)
    , m_starts(stretchStarts(fileName, begin, size, count))
    , m_lines(m_starts.size(), 0)
    , m_errors(m_starts.size())
{
    // A single stretch gets no thread, and take() then returns false.
    if (m_starts.size() < 2)
        return;
    m_threads.reserve(m_starts.size());
    try {
        for (size_t i = 0; i < m_starts.size(); ++i) {
            m_threads.emplace_back([this, i] {
                try {
                    Chunk chunk;
                    chunk.begin = m_starts[i];
                    chunk.end = end(i);
                    m_lines[i] = countLines(m_fileName, chunk, m_stop);
                } catch (...) {
                    // An exception leaving a thread would end the program, so it is kept here for
                    // take() to throw again.
                    m_errors[i] = std::current_exception();
                }
            });
        }
    } catch (...) {
        // The destructor does not run when the constructor throws, and destroying a thread not yet
        // joined ends the program; the threads already started are joined here.
        stop();
        throw;
    }
}

StretchCount::~StretchCount()
{
    stop();
}

bool StretchCount::take(qint64 rowsBegin, std::vector<Chunk>& chunks)
{
    // The counts and errors may be read only after the joins.
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
    for (std::exception_ptr const& error : m_errors) {
        if (error)
            std::rethrow_exception(error);
    }
    // Only the first stretch's count is corrected, so the rows must begin inside it; otherwise
    // chunks is left as it was.
    if (m_starts.size() < 2 || rowsBegin < m_begin || rowsBegin >= m_starts[1])
        return false;
    // The lines before the rows: whole lines, ended by their line feeds.
    Chunk head;
    head.begin = m_begin;
    head.end = rowsBegin;
    size_t const before = countLines(m_fileName, head, m_stop);
    // The head lies within the first stretch, so it can hold more lines only if the file changed
    // between the two counts; the test also keeps the unsigned subtraction below from wrapping.
    if (before > m_lines[0])
        throwFileChanged(m_fileName);
    chunks = std::vector<Chunk>(m_starts.size());
    for (size_t i = 0; i < chunks.size(); ++i) {
        chunks[i].begin = i == 0 ? rowsBegin : m_starts[i];
        chunks[i].end = end(i);
        // If the first stretch has 500 lines and 3 precede the rows, 497 remain.
        chunks[i].lines = i == 0 ? m_lines[i] - before : m_lines[i];
    }
    return true;
}

void StretchCount::stop()
{
    // Set before the joins, so that each thread leaves after its current block. After take() no
    // threads are left and this does no more than set the flag.
    m_stop = true;
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
}

} // namespace CSVParse
