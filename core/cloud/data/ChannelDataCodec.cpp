#include "cloud/data/ChannelDataCodec.h"

#include "model/foundation/TimeConstants.h"
#include "QuorvaneData.pb.h"

#include <google/protobuf/arena.h>

#include <QCoreApplication>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

// The model's time base is the nanosecond: one message unit is one model unit.
constexpr qint64 TD_ONE_NSECOND = 1;
// A type without a cloud sub-category.
constexpr Quorvane::SubCategoryId NO_SUB_CATEGORY = 2000;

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

ChannelDataCodec::Decoded failure(QString const& error)
{
    ChannelDataCodec::Decoded decoded;
    decoded.error = error;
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
    if (bytes.isEmpty())
        return failure(QCoreApplication::translate("QObject", "The downloaded channel data is empty."));
    google::protobuf::Arena arena;
    auto* const message = google::protobuf::Arena::CreateMessage<ChannelData>(&arena);
    if (!message->ParseFromArray(bytes.constData(), bytes.size()))
        return failure(QCoreApplication::translate("QObject", "The downloaded channel data could not be read."));
    Quorvane::SubCategoryId const expected = Channel::getQuorvaneIdByType(type);
    if (message->subcategoryid() != expected)
        return failure(
            QCoreApplication::translate("QObject", "The downloaded channel data belongs to sub-category %1, not %2.")
                .arg(message->subcategoryid())
                .arg(expected));

    Decoded decoded;
    decoded.ok = true;
    int const count = message->measurements_size();
    decoded.measurements.reserve(count);
    for (ChannelData_Measurement const& entry : message->measurements()) {
        qint64 const time = entry.timeinns() * TD_ONE_NSECOND;
        if (time < 0)
            continue;
        decoded.measurements.append(Measurement(time, entry.value()));
    }
    return decoded;
}
