#pragma once
// ProtobufParser: decodes one downloaded channel-data message on a thread of its own.
//
// The starter (on the GUI thread) creates it with the bytes, the channel type and a parent,
// connects finished to deleteLater and the two result signals to its receivers, both queued
// (the meta type "QVector<Measurement>" registered first), and starts it. run() emits exactly
// one of the two signals: measurementsReady with the samples of a valid message (also when it
// holds none), or decodingFailed with the reason. A receiver replaces the stored series only on
// measurementsReady; on decodingFailed it keeps the local series and does not record the file as
// synced. The thread touches only its own copies of the bytes and the type, never the store.
//
// A parser made with STORED_ENCODING hands a series of at least one sample as the store's
// encoding instead (encodingReady, in place of measurementsReady), in the order a stored series
// keeps (sortWithoutEqualTimes), worked out by this thread and not by the thread that writes
// the row. A series that can be stored as it lies (times strictly ascending) is written as the
// message is read, without the series being built first: while it decodes, the parser holds the
// message and that encoding, nothing more. Any other is decoded, put in order in place, and
// written out: the message, the series and its encoding at most.

#include "cloud/data/ChannelDataCodec.h"
#include "model/channels/Channel.h"
#include "model/values/Measurement.h"

#include <QByteArray>
#include <QList>
#include <QThread>
#include <QVector>

class ProtobufParser : public QThread
{
    Q_OBJECT

public:
    enum Output { SAMPLES, STORED_ENCODING };

    ProtobufParser(QByteArray const& bytes, Channel::Type const& type, QObject* parent = nullptr, Output output = SAMPLES);
    ~ProtobufParser() override;

    // The samples of the message for the type; empty for a failure as well (the session-data
    // download calls it on the GUI thread). ChannelDataCodec::decode tells the two apart.
    static QVector<Measurement> protobufToMeasurements(QByteArray const& bytes, Channel::Type const& type);
    // What a parser made with STORED_ENCODING works out, on the calling thread: the row's
    // encoding of `count` samples for a message with samples (decoded.handedToSink), the
    // decoded message otherwise (a failure, or valid without samples).
    struct RowDecoding
    {
        ChannelDataCodec::Decoded decoded;
        QByteArray encoded;
        int count = 0;
    };
    static RowDecoding decodeForRow(QByteArray const& bytes, Channel::Type const& type);
    // decodeForRow of a message that arrived in `parts`, put together on the calling thread
    // where the memory there is holds it; running out of memory on the way is a failed decode
    // (decoded.outOfMemory).
    static RowDecoding decodePartsForRow(QList<QByteArray> const& parts, Channel::Type const& type);
    // The bytes of `parts` in one piece (the one part itself, not copied, when there is one).
    static QByteArray joined(QList<QByteArray> const& parts);
    // The size of the message it decodes.
    qint64 inputBytes() const { return m_bytes.size(); }

signals:
    void measurementsReady(QVector<Measurement> const& measurements);
    // The series as a data row stores it (SqliteBlobCodecs::formatMeasurements), of `count` samples.
    void encodingReady(QByteArray const& encoded, int count);
    void decodingFailed(QString const& error);

protected:
    void run() override;

private:
    static QString outOfMemoryText();

    QByteArray const m_bytes;
    Channel::Type const m_type;
    Output const m_output;
};
