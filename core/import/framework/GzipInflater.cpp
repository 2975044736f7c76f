/*
 * Inflates a gzip file into a plain copy and charges the bytes it writes to a budget that several
 * inflations can share. Budget::limit() takes the smallest of up to three bounds, bound() works
 * back from that figure to the bound that gave it, and pastLimit() words the refusal.
 * inflateFile() loops over read, inflate and flush; the flush step checks the budget, writes,
 * counts and reports progress, in that order. Since `used` stays in the caller's budget, a later
 * call with the same one gets only what is left.
 */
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

// A size in the unit that shows it best: "%1 MB" (of 1,048,576 bytes), "%1 KB" or "%1 bytes",
// rounded down.
QString sizeText(qint64 bytes)
{
    if (bytes >= qint64(1) << 20)
        return tr("%1 MB").arg(bytes >> 20);
    if (bytes >= qint64(1) << 10)
        return tr("%1 KB").arg(bytes >> 10);
    return tr("%1 bytes").arg(qMax<qint64>(bytes, 0));
}

// The bytes at the start of `data` that are zero.
uInt zeroBytesAt(unsigned char const* data, uInt size)
{
    uInt count = 0;
    while (count < size && data[count] == 0)
        ++count;
    return count;
}

// Ends the zlib stream however the inflation ends.
struct InflateStream
{
    // Value-initialised because inflateInit2() reads the allocator fields: null ones select zlib's
    // own allocator. It also leaves avail_in at 0 for the first progress report.
    z_stream stream{};
    // Set only once inflateInit2() has succeeded, so that the destructor never ends a stream that
    // was not set up.
    bool initialised = false;
    ~InflateStream()
    {
        if (initialised)
            inflateEnd(&stream);
    }
};

} // namespace

qint64 GzipInflater::Budget::limit() const
{
    qint64 limit = importLimit;
    qint64 const room = diskRoom();
    if (room >= 0)
        limit = std::min(limit, room);
    // Zero still counts as a bound and gives SMALL_FILE_BYTES; only a negative value lifts it.
    if (originalBytes >= 0) {
        qint64 byOriginal;
        // An overflowing product becomes the largest value, which leaves the decision to the other
        // bounds.
        if (__builtin_mul_overflow(originalBytes, ORIGINAL_BYTES_RATIO, &byOriginal))
            byOriginal = std::numeric_limits<qint64>::max();
        // The floor matters below 1,024 bytes: a file of 500 bytes would get 512,000 but may write
        // 1,048,576, while one of 2,000 bytes gets 2,048,000.
        limit = std::min(limit, std::max(byOriginal, SMALL_FILE_BYTES));
    }
    return limit;
}

qint64 GzipInflater::Budget::diskRoom() const
{
    if (diskFree < 0)
        return -1;
    // With 1,024 MiB free this gives 768 MiB (half would be 512); with 300 MiB free it gives 150
    // MiB (less the reserve would be 44). For a known diskFree the half is at least 0, so the
    // result cannot be mistaken for the -1 of an unknown disk.
    return std::max(diskFree - DISK_RESERVE, diskFree / 2);
}

GzipInflater::Budget::Bound GzipInflater::Budget::bound() const
{
    qint64 const reached = limit();
    // On a tie the import limit is named first, then the disk. The original bytes are what remains
    // when neither equals the limit.
    if (reached == importLimit)
        return Bound::IMPORT_LIMIT;
    return diskRoom() == reached ? Bound::DISK_ROOM : Bound::ORIGINAL_BYTES;
}

QString GzipInflater::Budget::pastLimit(bool unpacking) const
{
    QString const most = sizeText(limit());
    switch (bound()) {
    case Bound::DISK_ROOM:
        return (unpacking ? tr("It unpacks to more than %1, the most the disk of the data folder can take: it is "
                               "nearly full, with %2 free.")
                          : tr("It inflates to more than %1, the most the disk of the data folder can take: it is "
                               "nearly full, with %2 free."))
            .arg(most, sizeText(diskFree));
    case Bound::ORIGINAL_BYTES:
        return (unpacking ? tr("It unpacks to more than %1, over %2 times the size of the file imported, which "
                               "no recording does.")
                          : tr("It inflates to more than %1, over %2 times the size of the file imported, which "
                               "no recording does."))
            .arg(most)
            .arg(ORIGINAL_BYTES_RATIO);
    case Bound::IMPORT_LIMIT:
        break;
    }
    return (unpacking ? tr("It unpacks to more than %1, the most this program imports.")
                      : tr("It inflates to more than %1, the most this program imports."))
        .arg(most);
}

GzipInflater::Budget GzipInflater::budgetFor(qint64 originalBytes, qint64 importLimit, qint64 freeBytes)
{
    Budget budget;
    budget.importLimit = importLimit;
    // Clamped to 0 because a negative size would switch this bound off.
    budget.originalBytes = std::max<qint64>(0, originalBytes);
    budget.diskFree = freeBytes < 0 ? -1 : freeBytes;
    return budget;
}

GzipInflater::LimitException::LimitException(QString const& message)
    : DataException(message, 0)
{
}

void GzipInflater::LimitException::raise() const
{
    // `*this` has the static type LimitException here, so what is thrown can still be caught as
    // one.
    throw *this;
}

GzipInflater::LimitException* GzipInflater::LimitException::clone() const
{
    return new LimitException(*this);
}

void GzipInflater::inflateFile(QString const& source, QString const& target, qint64 limit)
{
    // Only `limit` bounds this budget, as the original bytes and the free disk space keep their
    // defaults of -1. Its count and warnings end with the call.
    Budget budget;
    budget.importLimit = limit;
    inflateFile(source, target, budget);
}

void GzipInflater::inflateFile(QString const& source, QString const& target, Budget& budget, Progress const& progress)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        throw DataException(tr("Could not open '%1'.").arg(source));
    // Opened after the source, so a source that cannot be opened leaves an existing target
    // untouched.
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
    // The budget's limit is taken once: the room on the disk it holds was measured when the
    // import began.
    qint64 const limit = budget.limit();
    qint64 const size = input.size();
    bool streamEnded = false; // the last member seen ended cleanly
    bool anyInput = false;
    qint64 zeroPadding = 0; // zero bytes read after the last member
    // How far into the compressed file: what was read, less what zlib has still to take.
    auto const report = [&] {
        if (progress) {
            // With 2 MiB read of a 4 MiB file and 512 KiB still waiting in avail_in, 1.5 MiB are
            // consumed and the share is 0.375.
            qint64 const consumed = input.pos() - qint64(z.stream.avail_in);
            progress(size > 0 ? qBound(0.0, double(consumed) / double(size), 1.0) : 1.0);
        }
    };

    auto flush = [&](qint64 count) {
        if (count <= 0)
            return;
        // Subtracting avoids the overflow that `used + count` could meet. Reaching the limit
        // exactly is allowed: with a limit of 1,048,576 and 1,000,000 used, 48,576 bytes pass and
        // 48,577 throw.
        if (count > limit - budget.used) {
            throw LimitException(
                tr("Could not read compressed file at '%1'. %2").arg(source, budget.pastLimit()));
        }
        if (output.write(reinterpret_cast<char const*>(out.get()), count) != count) {
            throw DataException(tr("Could not write uncompressed file at '%1'. %2").arg(target, output.errorString()));
        }
        budget.used += count;
        report();
    };

    report();
    for (;;) {
        qint64 const count = input.read(reinterpret_cast<char*>(in.get()), INPUT_BLOCK);
        if (count < 0)
            throwReadError(source, input.errorString());
        if (count == 0)
            break;
        anyInput = true;
        z.stream.next_in = in.get();
        z.stream.avail_in = uInt(count);
        report();
        while (z.stream.avail_in > 0) {
            // The zeroPadding test carries the rule across blocks: if one block ends in padding
            // and the next starts with a non-zero byte, that byte is refused here instead of being
            // taken for a new member.
            if (streamEnded && (zeroPadding > 0 || *z.stream.next_in == 0)) {
                // A member starts with a non-zero byte: zeros after one are the padding of a file
                // copied in whole blocks, and nothing may follow them.
                uInt const zeros = zeroBytesAt(z.stream.next_in, z.stream.avail_in);
                zeroPadding += zeros;
                z.stream.next_in += zeros;
                z.stream.avail_in -= zeros;
                if (z.stream.avail_in > 0)
                    throwReadError(source, tr("Other data follow the zero bytes after its compressed data."));
                break;
            }
            if (streamEnded) {
                // Another gzip member follows the one that ended.
                inflateReset(&z.stream);
                // Cleared so that a file cut off inside this member is reported as truncated, even
                // though an earlier member was whole.
                streamEnded = false;
            }
            z.stream.next_out = out.get();
            z.stream.avail_out = uInt(BLOCK_SIZE);
            int const result = inflate(&z.stream, Z_NO_FLUSH);
            // Z_BUF_ERROR only says that no progress was possible with the buffers given; it is
            // not damage.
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
            // zlib can have taken all its input and still hold output that did not fit the block.
            // After the last read nothing else would fetch it, and the end of the member could go
            // unseen.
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
            // No output means that zlib needs more input; without this exit the loop would spin.
            if (produced == 0 || result == Z_BUF_ERROR)
                break;
        }
    }
    if (!anyInput || !streamEnded)
        throwReadError(source, tr("The file ends before the compressed data."));
    if (zeroPadding > 0) {
        budget.warnings[source].append(zeroPadding == 1
                ? tr("It ends in a zero byte after its compressed data, which was passed over.")
                : tr("It ends in %1 zero bytes after its compressed data, which were passed over.").arg(zeroPadding));
    }
    // Passing over padding writes nothing and so reports nothing; this brings the share to the end
    // of the file.
    report();
    // QFile buffers its writes, so a full disk may show only here, and close() returns no result
    // to check.
    if (!output.flush())
        throw DataException(tr("Could not write uncompressed file at '%1'. %2").arg(target, output.errorString()));
    output.close();
}
