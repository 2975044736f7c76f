// The cloud's channel-data message: the first byte picks the channel type, the rest is the
// message. The decoder reads the wire form itself: what it accepts, protobuf's own parser must
// read to the same samples, and it never makes more samples than the message's bytes allow.
// Decoded into the data row's encoding, the same samples come out in that encoding, sorted
// without equal times, whenever there are any.
#include "FuzzSupport.h"

#include "cloud/data/ChannelDataCodec.h"
#include "model/values/MeasurementOrder.h"
#include "cloud/data/ProtobufParser.h"
#include "store/codecs/SqliteBlobCodecs.h"
#include "QuorvaneData.pb.h"

#include <cstring>

namespace {

// Time and value alike, the value bit for bit (a NaN equals itself).
bool sameSample(Measurement const& sample, ChannelData_Measurement const& entry)
{
    double const value = entry.value();
    return sample.time == entry.timeinns() && std::memcmp(&sample.value, &value, sizeof value) == 0;
}

// Bit for bit, a NaN included.
bool sameSeries(QVector<Measurement> const& a, QVector<Measurement> const& b)
{
    return a.size() == b.size() && (a.isEmpty() || std::memcmp(a.constData(), b.constData(), sizeof(Measurement) * size_t(a.size())) == 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size < 1)
        return 0;
    // Types are small numbers, with the "other" type at 255.
    int const number = data[0];
    QByteArray const message = fuzz::bytes(data + 1, size - 1);
    fuzz::expectCleanFailure([&] {
        ChannelDataCodec::Decoded const decoded = ChannelDataCodec::decode(message, static_cast<Channel::Type>(number));
        if (decoded.ok != decoded.error.isEmpty())
            fuzz::unexpected("a decoded message must have an error exactly when it failed", "Decoded");
        if (!decoded.ok)
            return;
        if (decoded.measurements.size() > ChannelDataCodec::maxSamples(message.size()))
            fuzz::unexpected("more samples than the message's bytes allow", "Decoded");
        ChannelData reference;
        if (!reference.ParseFromArray(message.constData(), message.size()))
            fuzz::unexpected("a message protobuf cannot read was decoded", "Decoded");
        int sample = 0;
        for (ChannelData_Measurement const& entry : reference.measurements()) {
            if (entry.timeinns() < 0)
                continue;
            if (sample >= decoded.measurements.size() || !sameSample(decoded.measurements.at(sample), entry))
                fuzz::unexpected("the samples differ from protobuf's", "Decoded");
            ++sample;
        }
        if (sample != decoded.measurements.size())
            fuzz::unexpected("the samples differ from protobuf's", "Decoded");

        ProtobufParser::RowDecoding const row = ProtobufParser::decodeForRow(message, static_cast<Channel::Type>(number));
        ChannelDataCodec::Decoded const& stored = row.decoded;
        QVector<Measurement> ordered = decoded.measurements;
        sortWithoutEqualTimes(ordered);
        if (ordered.size() > ChannelDataCodec::maxAscendingSamples(message.size()))
            fuzz::unexpected("more samples of distinct times than the message's bytes allow", "Decoded");
        if (!stored.ok || stored.handedToSink != !ordered.isEmpty())
            fuzz::unexpected("the row's encoding is written for a series without samples, or not for one with", "Stored");
        if (stored.handedToSink
            ? row.count != ordered.size() || row.encoded != SqliteBlobCodecs::formatMeasurements(ordered).toByteArray()
            : !sameSeries(stored.measurements, decoded.measurements))
            fuzz::unexpected("the row's encoding differs from that of the samples in order", "Stored");
    });
    return 0;
}
