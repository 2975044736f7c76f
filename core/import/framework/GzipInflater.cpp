#include "import/framework/GzipInflater.h"

#include "import/framework/ImportTexts.h"
#include "model/foundation/Exception.h"

#include <QCoreApplication>
#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// Compressed input is read in blocks of this size.
constexpr qint64 INPUT_BLOCK = qint64(1) * 1024 * 1024;

[[noreturn]] void throwReadError(QString const& source, QString const& detail)
{
    throw DataException(tr("Could not read compressed file at '%1'. %2").arg(source, detail));
}

// Ends the zlib stream however the inflation ends.
struct InflateStream
{
    z_stream stream{};
    bool initialised = false;
    ~InflateStream()
    {
        if (initialised)
            inflateEnd(&stream);
    }
};

} // namespace

qint64 GzipInflater::allowanceFor(Budget const& budget, qint64 compressedBytes)
{
    qint64 allowance = std::max<qint64>(0, budget.limit - budget.used);
    if (budget.ratio > 0) {
        qint64 byRatio;
        if (__builtin_mul_overflow(std::max<qint64>(0, compressedBytes), budget.ratio, &byRatio))
            byRatio = std::numeric_limits<qint64>::max();
        allowance = std::min(allowance, std::max(byRatio, SMALL_FILE_BYTES));
    }
    return allowance;
}

void GzipInflater::inflateFile(QString const& source, QString const& target, qint64 limit)
{
    Budget budget{limit, 0};
    inflateFile(source, target, budget);
}

void GzipInflater::inflateFile(QString const& source, QString const& target, Budget& budget)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        throw DataException(tr("Could not open '%1'.").arg(source));
    QFile output(target);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw DataException(tr("Could not write uncompressed file at '%1'. %2").arg(target, output.errorString()));
    }

    InflateStream z;
    // 16 + MAX_WBITS: a gzip wrapper, no raw deflate or zlib streams.
    if (inflateInit2(&z.stream, 16 + MAX_WBITS) != Z_OK)
        throwReadError(source, QString::fromLatin1(z.stream.msg ? z.stream.msg : "out of memory"));
    z.initialised = true;

    std::unique_ptr<unsigned char[]> const in(new unsigned char[INPUT_BLOCK]);
    std::unique_ptr<unsigned char[]> const out(new unsigned char[BLOCK_SIZE]);
    qint64& used = budget.used;
    qint64 const limit = budget.limit;
    // What this file may still write: its ratio's bound, or what is left of the budget's limit.
    qint64 const allowance = allowanceFor(budget, input.size());
    bool const byRatio = allowance < limit - used;
    qint64 written = 0;
    bool streamEnded = false; // the last member seen ended cleanly
    bool anyInput = false;

    auto flush = [&](qint64 count) {
        if (count <= 0)
            return;
        if (written + count > allowance) {
            if (byRatio) {
                throwReadError(source,
                    tr("It inflates to more than %1 times its size, which no logger file does.").arg(budget.ratio));
            }
            throwReadError(source,
                tr("It inflates to more than %1 MB, the most this program imports.").arg(limit / (1024 * 1024)));
        }
        if (output.write(reinterpret_cast<char const*>(out.get()), count) != count) {
            throw DataException(tr("Could not write uncompressed file at '%1'. %2").arg(target, output.errorString()));
        }
        written += count;
        used += count;
    };

    for (;;) {
        qint64 const count = input.read(reinterpret_cast<char*>(in.get()), INPUT_BLOCK);
        if (count < 0)
            throwReadError(source, input.errorString());
        if (count == 0)
            break;
        anyInput = true;
        z.stream.next_in = in.get();
        z.stream.avail_in = uInt(count);
        while (z.stream.avail_in > 0) {
            if (streamEnded) {
                // Another gzip member follows the one that ended.
                inflateReset(&z.stream);
                streamEnded = false;
            }
            z.stream.next_out = out.get();
            z.stream.avail_out = uInt(BLOCK_SIZE);
            int const result = inflate(&z.stream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
                throwReadError(
                    source, QString::fromLatin1(z.stream.msg ? z.stream.msg : "The compressed data are damaged."));
            }
            flush(BLOCK_SIZE - qint64(z.stream.avail_out));
            if (result == Z_STREAM_END)
                streamEnded = true;
        }
        // Input used up: inflate what zlib still holds before reading more.
        while (!streamEnded) {
            z.stream.next_out = out.get();
            z.stream.avail_out = uInt(BLOCK_SIZE);
            int const result = inflate(&z.stream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
                throwReadError(
                    source, QString::fromLatin1(z.stream.msg ? z.stream.msg : "The compressed data are damaged."));
            }
            qint64 const produced = BLOCK_SIZE - qint64(z.stream.avail_out);
            flush(produced);
            if (result == Z_STREAM_END)
                streamEnded = true;
            if (produced == 0 || result == Z_BUF_ERROR)
                break;
        }
    }
    if (!anyInput || !streamEnded)
        throwReadError(source, tr("The file ends before the compressed data."));
    if (!output.flush())
        throw DataException(tr("Could not write uncompressed file at '%1'. %2").arg(target, output.errorString()));
    output.close();
}
