#include "cloud/data/ChannelDataCodec.h"

#include "model/foundation/TimeConstants.h"
#include "QuorvaneData.pb.h"

#include <google/protobuf/arena.h>

#include <QCoreApplication>

#include <limits>

namespace {

// The model's time base is the nanosecond: one message unit is one model unit.
constexpr qint64 TD_ONE_NSECOND = 1;
// A type without a cloud sub-category.
constexpr Quorvane::SubCategoryId NO_SUB_CATEGORY = 2000;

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
    google::protobuf::Arena arena;
    auto* const message = google::protobuf::Arena::CreateMessage<ChannelData>(&arena);
    message->set_subcategoryid(id);
    message->set_mssinceepoch(startTime.toMSecsSinceEpoch());
    message->mutable_measurements()->Reserve(measurements.size());
    for (Measurement const& sample : measurements) {
        ChannelData_Measurement* const entry = message->add_measurements();
        entry->set_timeinns(sample.time / TD_ONE_NSECOND);
        entry->set_value(sample.value);
    }
    size_t const size = message->ByteSizeLong();
    if (size > size_t(std::numeric_limits<int>::max()))
        return QByteArray();
    QByteArray bytes(int(size), Qt::Uninitialized);
    if (!message->SerializeToArray(bytes.data(), bytes.size()))
        return QByteArray();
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
