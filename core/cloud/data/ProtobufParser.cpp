#include "cloud/data/ProtobufParser.h"

#include "cloud/data/ChannelDataCodec.h"
#include "model/platform/AvailableMemory.h"
#include "store/codecs/SqliteBlobCodecs.h"

#include <QCoreApplication>

#include <limits>
#include <memory>
#include <new>

namespace {

// The data row's encoding, written as the decoder reads the samples: no series is built first.
// Samples in strictly ascending time go in as they come. Any others are put in the row's order
// in place, in room for the samples or, when there are more than the message can carry distinct
// times, for those distinct times and an eighth of the samples more: repeated times are dropped
// whenever the room fills. For the largest message that room is at most 2.3 + 0.5 times the
// message (16 bytes a sample, one per 4 message bytes at most), 3.8 times it with the message.
class RowEncoding : public ChannelDataCodec::SampleSink
{
public:
    void begin(int count, bool ascending, qint64 mostDistinctTimes) override
    {
        m_count = count;
        if (ascending) {
            m_writer.reset(new SqliteBlobCodecs::MeasurementsWriter(count));
            return;
        }
        qint64 const room = qMin(qint64(count), mostDistinctTimes + qMax(qint64(count) / 8, qint64(1)));
        m_ordering.reset(new SqliteBlobCodecs::OrderingMeasurementsWriter(int(room)));
    }
    void append(Measurement const& sample) override
    {
        if (m_writer)
            m_writer->append(sample);
        else if (!m_ordering->append(sample))
            m_overflow = true;
    }
    // False when the samples gave more distinct times than their message can carry, which a
    // message read whole never does.
    bool take(QByteArray& encoded, int& count)
    {
        if (m_writer) {
            encoded = m_writer->take();
            count = m_count;
            return true;
        }
        if (m_overflow)
            return false;
        encoded = m_ordering->take();
        count = m_ordering->count();
        return true;
    }

private:
    std::unique_ptr<SqliteBlobCodecs::MeasurementsWriter> m_writer;
    std::unique_ptr<SqliteBlobCodecs::OrderingMeasurementsWriter> m_ordering;
    int m_count = 0;
    bool m_overflow = false;
};

} // namespace

ProtobufParser::ProtobufParser(QByteArray const& bytes, Channel::Type const& type, QObject* parent, Output output)
    : QThread(parent)
    , m_bytes(bytes)
    , m_type(type)
    , m_output(output)
{
}

ProtobufParser::~ProtobufParser()
{
    // Deleted by the event loop after finished; a parser dropped earlier waits for its thread.
    wait();
}

QVector<Measurement> ProtobufParser::protobufToMeasurements(QByteArray const& bytes, Channel::Type const& type)
{
    return ChannelDataCodec::decode(bytes, type).measurements;
}

ProtobufParser::RowDecoding ProtobufParser::decodeForRow(QByteArray const& bytes, Channel::Type const& type)
{
    RowEncoding row;
    RowDecoding result;
    result.decoded = ChannelDataCodec::decode(bytes, type, row);
    if (result.decoded.handedToSink && !row.take(result.encoded, result.count)) {
        result.decoded.ok = false;
        result.decoded.handedToSink = false;
        result.decoded.error = QCoreApplication::translate("QObject", "The downloaded channel data could not be read.");
    }
    return result;
}

QString ProtobufParser::outOfMemoryText()
{
    return tr("There is not enough memory to read the downloaded channel data.");
}

ProtobufParser::RowDecoding ProtobufParser::decodePartsForRow(QList<QByteArray> const& parts, Channel::Type const& type)
{
    RowDecoding failed;
    failed.decoded.error = outOfMemoryText();
    failed.decoded.outOfMemory = true;
    try {
        // Parts are put together only where the memory there is holds them (see decode()).
        if (parts.size() > 1) {
            qint64 size = 0;
            for (QByteArray const& part : parts)
                size += part.size();
            if (!memoryAvailableFor(size))
                return failed;
        }
        return decodeForRow(joined(parts), type);
    } catch (std::bad_alloc const&) {
        return failed;
    }
}

QByteArray ProtobufParser::joined(QList<QByteArray> const& parts)
{
    if (parts.size() == 1)
        return parts.first();
    qint64 size = 0;
    for (QByteArray const& part : parts)
        size += part.size();
    if (size > std::numeric_limits<int>::max())
        throw std::bad_alloc();
    QByteArray bytes;
    bytes.reserve(int(size));
    for (QByteArray const& part : parts)
        bytes.append(part);
    return bytes;
}

void ProtobufParser::run()
{
    // An exception must not leave the thread: it would end the program. Running out of memory
    // anywhere on the way (the queued signal copies its arguments) is a failed decode.
    try {
        if (m_output == STORED_ENCODING) {
            RowDecoding row = decodeForRow(m_bytes, m_type);
            if (!row.decoded.ok)
                emit decodingFailed(row.decoded.error);
            else if (row.decoded.handedToSink)
                emit encodingReady(row.encoded, row.count);
            else
                emit measurementsReady(row.decoded.measurements);
            return;
        }
        ChannelDataCodec::Decoded const decoded = ChannelDataCodec::decode(m_bytes, m_type);
        if (decoded.ok)
            emit measurementsReady(decoded.measurements);
        else
            emit decodingFailed(decoded.error);
    } catch (std::bad_alloc const&) {
        emit decodingFailed(outOfMemoryText());
    }
}
