#pragma once
// The cloud's channel-data message (ChannelData of QuorvaneData.proto) in both directions: the
// encoder the upload uses and the one decoder that the decoder thread (ProtobufParser), the
// cloud-backed store and the session-data download share.
//
// Decoding tells a failure (empty input, bytes that are not a ChannelData message, a message of
// another channel type's sub-category) apart from a valid message without samples, so that a
// receiver never replaces a stored series with the nothing of a failed download.
//
// Both directions are stateless and may run on any thread; they read only the channel type's
// sub-category maps, which are built on first use (the GUI thread's lookup before starting a
// decoder thread has built them).

#include "model/channels/Channel.h"
#include "model/values/Measurement.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

class ChannelDataCodec
{
public:
    struct Decoded
    {
        bool ok = false;
        // In message order; samples with a negative time are left out.
        QVector<Measurement> measurements;
        // Why decoding failed, in the program's words; empty when ok.
        QString error;
        // The samples went to the sink given to decode() instead of `measurements`.
        bool handedToSink = false;
        // Failed for want of memory, not for the bytes: the same message may decode later.
        bool outOfMemory = false;
    };

    // Where decode() writes the samples it keeps, in a form of the receiver's own: begin() once
    // with their number, whether their times ascend strictly, and the most distinct times the
    // message can carry (maxAscendingSamples of its size); then append() for each in message
    // order.
    class SampleSink
    {
    public:
        virtual ~SampleSink() = default;
        virtual void begin(int count, bool ascending, qint64 mostDistinctTimes) = 0;
        virtual void append(Measurement const& sample) = 0;
    };

    // The series as a message: the type's sub-category, the start time in ms since the epoch and
    // one entry per sample in order (negative times as they are). Empty when the type has no
    // sub-category (2000) or the message cannot be written.
    static QByteArray measurementsToProtobuf(
        QVector<Measurement> const& measurements, Channel::Type const& type, QDateTime const& startTime);

    // The largest message decode() reads, and the most samples it makes of one.
    static constexpr int MAX_MESSAGE_BYTES = 512 << 20;
    static constexpr int MAX_SAMPLES = 100 * 1000 * 1000;

    // The samples of a message for the type. The wire form is read directly; a message is
    // refused before anything is allocated for it when it declares more samples than its bytes
    // can hold (maxSamples), or when their series would not fit in the memory there is
    // (model/platform/AvailableMemory.h); running out of memory is a failed decode.
    static Decoded decode(QByteArray const& bytes, Channel::Type const& type);
    // The same, but the samples kept (at least one) go to `sink` without a series being built
    // (handedToSink); a message without any comes back as decode() gives it.
    static Decoded decode(QByteArray const& bytes, Channel::Type const& type, SampleSink& sink);
    // The most samples a message of that many bytes can carry when its times differ: the empty
    // entry of one sample at time 0 takes two bytes, every other sample at least four.
    static qint64 maxSamples(qint64 messageBytes);
    // The most samples a message of that many bytes can carry when their times ascend strictly:
    // one at time 0 in an empty entry, then each time as short as it can be written.
    static qint64 maxAscendingSamples(qint64 messageBytes);

private:
    static Decoded decodeInto(QByteArray const& bytes, Channel::Type const& type, SampleSink* sink);
};
