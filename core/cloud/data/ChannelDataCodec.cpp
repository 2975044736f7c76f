#include "cloud/data/ChannelDataCodec.h"

#include "model/foundation/TimeConstants.h"
#include "model/platform/AvailableMemory.h"

#include <QCoreApplication>
#include <QtEndian>

#include <cstring>
#include <limits>
#include <new>

namespace {

// The model's time base is the nanosecond: one message unit is one model unit.
constexpr qint64 TD_ONE_NSECOND = 1;
// A type without a cloud sub-category.
constexpr Quorvane::SubCategoryId NO_SUB_CATEGORY = 2000;
// The fewest bytes of a sample after the first: tag, length, the time's tag and one byte of it.
constexpr qint64 MIN_SAMPLE_BYTES = 4;

size_t varintSize(quint64 value)
{
    size_t size = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++size;
    }
    return size;
}

quint8* writeVarint(quint8* out, quint64 value)
{
    while (value >= 0x80) {
        *out++ = quint8(value | 0x80);
        value >>= 7;
    }
    *out++ = quint8(value);
    return out;
}

quint64 doubleBits(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The bytes of one sample's Measurement message, without its tag and length.
size_t measurementSize(Measurement const& sample)
{
    quint64 const time = quint64(sample.time / TD_ONE_NSECOND);
    return (time != 0 ? 1 + varintSize(time) : 0) + (doubleBits(sample.value) != 0 ? 1 + sizeof(quint64) : 0);
}

// A varint at the cursor; false when it runs past the end or beyond ten bytes.
bool readVarint(quint8 const*& at, quint8 const* end, quint64& value)
{
    value = 0;
    for (int shift = 0; shift < 70; shift += 7) {
        if (at == end)
            return false;
        quint8 const byte = *at++;
        value |= quint64(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// Passes over a field of the wire type that this reader does not use; false for a field that
// is damaged or a group.
bool skipField(quint8 const*& at, quint8 const* end, quint64 wireType)
{
    quint64 length = 0;
    switch (wireType) {
    case 0:
        return readVarint(at, end, length);
    case 1:
        length = 8;
        break;
    case 2:
        if (!readVarint(at, end, length))
            return false;
        break;
    case 5:
        length = 4;
        break;
    default:
        return false;
    }
    if (length > quint64(end - at))
        return false;
    at += length;
    return true;
}

// The next field's number and wire type; false at a damaged tag or field number 0.
bool readTag(quint8 const*& at, quint8 const* end, quint64& field, quint64& wireType)
{
    quint64 tag = 0;
    if (!readVarint(at, end, tag) || tag > 0xFFFFFFFFu || (tag >> 3) == 0)
        return false;
    field = tag >> 3;
    wireType = tag & 7;
    return true;
}

// One Measurement entry: the time and value it carries (the last of each, as protobuf reads
// them; absent ones are 0); false when it is damaged.
bool readSample(quint8 const* at, quint8 const* end, qint64& time, double& value)
{
    time = 0;
    value = 0.0;
    while (at != end) {
        quint64 field = 0;
        quint64 wireType = 0;
        if (!readTag(at, end, field, wireType))
            return false;
        if (field == 1 && wireType == 0) {
            quint64 raw = 0;
            if (!readVarint(at, end, raw))
                return false;
            time = qint64(raw);
        } else if (field == 2 && wireType == 1) {
            if (end - at < 8)
                return false;
            quint64 const raw = qFromLittleEndian<quint64>(at);
            std::memcpy(&value, &raw, sizeof value);
            at += 8;
        } else if (!skipField(at, end, wireType)) {
            return false;
        }
    }
    return true;
}

// A ChannelData message in its wire form: walk() checks every field, notes the sub-category,
// counts the samples and hands each one over in message order; false when the message is
// damaged.
struct WireMessage
{
    Quorvane::SubCategoryId subCategoryId = 0;
    qint64 samples = 0;

    template<typename Receiver> bool walk(QByteArray const& bytes, Receiver&& receive)
    {
        subCategoryId = 0;
        samples = 0;
        auto const* at = reinterpret_cast<quint8 const*>(bytes.constData());
        quint8 const* const end = at + bytes.size();
        while (at != end) {
            quint64 field = 0;
            quint64 wireType = 0;
            if (!readTag(at, end, field, wireType))
                return false;
            if (field == 1 && wireType == 0) {
                quint64 raw = 0;
                if (!readVarint(at, end, raw))
                    return false;
                subCategoryId = Quorvane::SubCategoryId(qint32(quint32(raw)));
            } else if (field == 3 && wireType == 2) {
                quint64 length = 0;
                if (!readVarint(at, end, length) || length > quint64(end - at))
                    return false;
                qint64 time = 0;
                double value = 0.0;
                if (!readSample(at, at + length, time, value))
                    return false;
                receive(time, value);
                ++samples;
                at += length;
            } else if (!skipField(at, end, wireType)) {
                return false;
            }
        }
        return true;
    }
};

ChannelDataCodec::Decoded failure(QString const& error)
{
    ChannelDataCodec::Decoded decoded;
    decoded.error = error;
    return decoded;
}

ChannelDataCodec::Decoded outOfMemory()
{
    ChannelDataCodec::Decoded decoded = failure(
        QCoreApplication::translate("QObject", "There is not enough memory to read the downloaded channel data."));
    decoded.outOfMemory = true;
    return decoded;
}

} // namespace

QByteArray ChannelDataCodec::measurementsToProtobuf(
    QVector<Measurement> const& measurements, Channel::Type const& type, QDateTime const& startTime)
{
    Quorvane::SubCategoryId const id = Channel::getQuorvaneIdByType(type);
    if (id == NO_SUB_CATEGORY)
        return QByteArray();
    // Written straight from the samples in the protobuf wire form, byte for byte what the
    // generated ChannelData writes (proto3: fields at their default are left out, an int32 is
    // sign-extended to ten bytes, a double goes as its 64 bits, -0.0 included): building one
    // message object per sample costs several times the transfer of a large series.
    qint64 const start = startTime.toMSecsSinceEpoch();
    quint64 const subCategory = quint64(qint64(qint32(id)));
    size_t size = 0;
    if (subCategory != 0)
        size += 1 + varintSize(subCategory);
    if (start != 0)
        size += 1 + varintSize(quint64(start));
    for (Measurement const& sample : measurements) {
        size_t const entry = measurementSize(sample);
        size += 1 + varintSize(entry) + entry;
    }
    if (size > size_t(std::numeric_limits<int>::max()))
        return QByteArray();
    QByteArray bytes(int(size), Qt::Uninitialized);
    auto* out = reinterpret_cast<quint8*>(bytes.data());
    if (subCategory != 0) {
        *out++ = 0x08; // field 1, varint
        out = writeVarint(out, subCategory);
    }
    if (start != 0) {
        *out++ = 0x10; // field 2, varint
        out = writeVarint(out, quint64(start));
    }
    for (Measurement const& sample : measurements) {
        *out++ = 0x1A; // field 3, length-delimited
        out = writeVarint(out, measurementSize(sample));
        quint64 const time = quint64(sample.time / TD_ONE_NSECOND);
        if (time != 0) {
            *out++ = 0x08; // timeInNs, varint
            out = writeVarint(out, time);
        }
        quint64 const value = doubleBits(sample.value);
        if (value != 0) {
            *out++ = 0x11; // value, 64-bit
            qToLittleEndian(value, out);
            out += sizeof value;
        }
    }
    Q_ASSERT(out == reinterpret_cast<quint8*>(bytes.data()) + size);
    return bytes;
}

ChannelDataCodec::Decoded ChannelDataCodec::decode(QByteArray const& bytes, Channel::Type const& type)
{
    return decodeInto(bytes, type, nullptr);
}

ChannelDataCodec::Decoded ChannelDataCodec::decode(QByteArray const& bytes, Channel::Type const& type, SampleSink& sink)
{
    return decodeInto(bytes, type, &sink);
}

ChannelDataCodec::Decoded ChannelDataCodec::decodeInto(QByteArray const& bytes, Channel::Type const& type, SampleSink* sink)
{
    if (bytes.isEmpty())
        return failure(QCoreApplication::translate("QObject", "The downloaded channel data is empty."));
    if (bytes.size() > MAX_MESSAGE_BYTES)
        return failure(QCoreApplication::translate("QObject", "The downloaded channel data is larger than %1 bytes.")
                           .arg(MAX_MESSAGE_BYTES));
    // Read straight from the wire form, in two passes: the first checks the message, counts the
    // samples it keeps and sees whether their times ascend, so that the series is allocated
    // once, at a size its bytes can justify, in the form it is wanted in.
    WireMessage message;
    qint64 kept = 0;
    qint64 lastTime = -1;
    bool ascendingTimes = true;
    bool const read = message.walk(bytes, [&](qint64 timeInNs, double) {
        qint64 const time = timeInNs * TD_ONE_NSECOND;
        if (time < 0)
            return;
        ascendingTimes = ascendingTimes && time > lastTime;
        lastTime = time;
        ++kept;
    });
    if (!read)
        return failure(QCoreApplication::translate("QObject", "The downloaded channel data could not be read."));
    if (message.samples > maxSamples(bytes.size()))
        return failure(
            QCoreApplication::translate("QObject", "The downloaded channel data declares %1 samples, more than its %2 bytes can hold.")
                .arg(message.samples)
                .arg(bytes.size()));
    Quorvane::SubCategoryId const expected = Channel::getQuorvaneIdByType(type);
    if (message.subCategoryId != expected)
        return failure(
            QCoreApplication::translate("QObject", "The downloaded channel data belongs to sub-category %1, not %2.")
                .arg(message.subCategoryId)
                .arg(expected));

    // The series (or the row's encoding, which holds no more samples) is made only where the
    // memory there is holds it: Linux promises memory it does not have and ends the process when
    // the pages are first written, so no std::bad_alloc would come.
    if (!memoryAvailableFor(kept * qint64(sizeof(Measurement))))
        return outOfMemory();
    Decoded decoded;
    try {
        if (sink && kept > 0) {
            // Exactly the samples kept. When their times ascend they differ, so there are at
            // most maxAscendingSamples: for the largest message, 512 MiB, 76,997,796 samples of
            // 16 bytes, 2.3 times the message. In any order, that many distinct times at most.
            Q_ASSERT(!ascendingTimes || kept <= maxAscendingSamples(bytes.size()));
            sink->begin(int(kept), ascendingTimes, maxAscendingSamples(bytes.size()));
            message.walk(bytes, [sink](qint64 timeInNs, double value) {
                qint64 const time = timeInNs * TD_ONE_NSECOND;
                if (time >= 0)
                    sink->append(Measurement(time, value));
            });
            decoded.handedToSink = true;
        } else {
            decoded.measurements.reserve(int(kept));
            message.walk(bytes, [&decoded](qint64 timeInNs, double value) {
                qint64 const time = timeInNs * TD_ONE_NSECOND;
                if (time >= 0)
                    decoded.measurements.append(Measurement(time, value));
            });
        }
    } catch (std::bad_alloc const&) {
        return outOfMemory();
    }
    decoded.ok = true;
    return decoded;
}

qint64 ChannelDataCodec::maxSamples(qint64 messageBytes)
{
    // A sample takes its tag, its length and a time of at least one byte with its own tag; only
    // one can be at time 0 with nothing but the two bytes of an empty entry. Nothing tighter
    // holds for a series in any order: a message may give one short time again and again (the
    // samples are kept as they come), four bytes each.
    return qMin(1 + messageBytes / MIN_SAMPLE_BYTES, qint64(MAX_SAMPLES));
}

qint64 ChannelDataCodec::maxAscendingSamples(qint64 messageBytes)
{
    // An entry with a time other than 0 is its tag, its length, the time's tag and the time's
    // varint, at least 3 + k bytes for a time of k varint bytes (anything else in it only adds).
    // Distinct times allow one at 0 (the empty entry, 2 bytes), 127 of one varint byte and
    // 127 * 128^(k-1) of k bytes: the most samples fill the message from the shortest up.
    if (messageBytes < 2)
        return 0;
    qint64 left = messageBytes - 2;
    qint64 samples = 1;
    qint64 times = 127;
    for (int k = 1; k < 9; ++k, times *= 128) {
        qint64 const entry = 3 + k;
        qint64 const fit = qMin(times, left / entry);
        samples += fit;
        left -= fit * entry;
        if (fit < times)
            break;
    }
    return samples;
}
