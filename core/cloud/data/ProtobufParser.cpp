#include "cloud/data/ProtobufParser.h"

#include "cloud/data/ChannelDataCodec.h"
#include "store/codecs/SqliteBlobCodecs.h"

#include <new>

namespace {

bool storableAsItLies(QVector<Measurement> const& values)
{
    bool ascending = !values.isEmpty();
    for (int i = 1; ascending && i < values.size(); ++i)
        ascending = values.at(i - 1).time < values.at(i).time;
    return ascending;
}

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

void ProtobufParser::run()
{
    // An exception must not leave the thread: it would end the program. Running out of memory
    // anywhere on the way (the queued signal copies its arguments) is a failed decode.
    try {
        ChannelDataCodec::Decoded decoded = ChannelDataCodec::decode(m_bytes, m_type);
        if (!decoded.ok) {
            emit decodingFailed(decoded.error);
        } else if (m_output == STORED_ENCODING && storableAsItLies(decoded.measurements)) {
            int const count = decoded.measurements.size();
            QByteArray const encoded = SqliteBlobCodecs::formatMeasurements(decoded.measurements).toByteArray();
            decoded.measurements = QVector<Measurement>();
            emit encodingReady(encoded, count);
        } else {
            emit measurementsReady(decoded.measurements);
        }
    } catch (std::bad_alloc const&) {
        emit decodingFailed(tr("There is not enough memory to read the downloaded channel data."));
    }
}
