#include "cloud/data/ProtobufParser.h"

#include "cloud/data/ChannelDataCodec.h"
#include "model/values/MeasurementOrder.h"
#include "store/codecs/SqliteBlobCodecs.h"

#include <memory>
#include <new>

namespace {

// The data row's encoding, written as the decoder reads the samples: no series is built first.
class RowEncoding : public ChannelDataCodec::SampleSink
{
public:
    void begin(int count) override
    {
        m_count = count;
        m_writer.reset(new SqliteBlobCodecs::MeasurementsWriter(count));
    }
    void append(Measurement const& sample) override { m_writer->append(sample); }
    int count() const { return m_count; }
    QByteArray take() { return m_writer->take(); }

private:
    std::unique_ptr<SqliteBlobCodecs::MeasurementsWriter> m_writer;
    int m_count = 0;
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
    if (result.decoded.handedToSink) {
        result.encoded = row.take();
        result.count = row.count();
    } else if (result.decoded.ok && !result.decoded.measurements.isEmpty()) {
        // Out of order or with times repeated: put in the row's order here, in place, and not
        // by the thread that writes the row. The encoding is written from the series, which
        // then goes: the two are held together once, beside the message, never a copy of them.
        QVector<Measurement>& samples = result.decoded.measurements;
        sortWithoutEqualTimes(samples);
        SqliteBlobCodecs::MeasurementsWriter writer(samples.size());
        writer.append(samples.constData(), samples.size());
        result.count = samples.size();
        samples = QVector<Measurement>();
        result.encoded = writer.take();
        result.decoded.handedToSink = true;
    }
    return result;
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
        emit decodingFailed(tr("There is not enough memory to read the downloaded channel data."));
    }
}
