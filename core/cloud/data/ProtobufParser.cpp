#include "cloud/data/ProtobufParser.h"

#include "cloud/data/ChannelDataCodec.h"

#include <new>

ProtobufParser::ProtobufParser(QByteArray const& bytes, Channel::Type const& type, QObject* parent)
    : QThread(parent)
    , m_bytes(bytes)
    , m_type(type)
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
        ChannelDataCodec::Decoded const decoded = ChannelDataCodec::decode(m_bytes, m_type);
        if (decoded.ok)
            emit measurementsReady(decoded.measurements);
        else
            emit decodingFailed(decoded.error);
    } catch (std::bad_alloc const&) {
        emit decodingFailed(tr("There is not enough memory to read the downloaded channel data."));
    }
}
