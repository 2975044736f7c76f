/*
 * Plays 16-bit PCM by letting QAudioOutput pull it from a memory buffer that another thread fills.
 * create() settles a format with the default device and gives the buffer the same rate and channel
 * count, so both sides count in the same frames. A restart() with a new serial has to come before
 * the push() calls that carry it, or their bytes are dropped.
 */
#include "video/player/SoundOutput.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QMutexLocker>

#include <algorithm>
#include <cstring>

SoundBuffer::SoundBuffer(int sampleRate, int channels)
    : m_sampleRate(sampleRate)
    , m_channels(channels)
    , m_capacity(sampleRate * channels * 2) // one second
{
    // Unbuffered: what restart() drops must not wait in a read-ahead buffer of QIODevice.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void SoundBuffer::push(quint64 serial, QByteArray const& pcm)
{
    QMutexLocker const lock(&m_mutex);
    // Checked under the same lock as the append, so a restart() cannot slip in between and let old
    // sound into the emptied buffer.
    if (serial != m_serial)
        return;
    int const room = m_capacity - m_bytes.size();
    // Whole frames only, so that channels never swap.
    int const frame = 2 * m_channels;
    // With stereo frames of 4 bytes, room for 10 and 16 offered, 8 are taken; the newest bytes are
    // the ones lost.
    int const taken = std::min(room, pcm.size()) / frame * frame;
    if (taken > 0)
        m_bytes.append(pcm.constData(), taken);
}

void SoundBuffer::restart(quint64 serial)
{
    QMutexLocker const lock(&m_mutex);
    m_serial = serial;
    m_bytes.clear();
}

int SoundBuffer::bufferedBytes() const
{
    // QMutex is not recursive, so code already holding it must not call this or bytesAvailable().
    QMutexLocker const lock(&m_mutex);
    return m_bytes.size();
}

qint64 SoundBuffer::bytesAvailable() const
{
    // Silence is always there to read.
    return std::max<qint64>(4096, bufferedBytes()) + QIODevice::bytesAvailable();
}

qint64 SoundBuffer::readData(char* data, qint64 maxSize)
{
    QMutexLocker const lock(&m_mutex);
    int const frame = 2 * m_channels;
    qint64 const size = maxSize / frame * frame;
    qint64 const taken = std::min<qint64>(size, m_bytes.size());
    std::memcpy(data, m_bytes.constData(), size_t(taken));
    m_bytes.remove(0, int(taken));
    // Zero is silence in signed samples. A stereo request for 4098 bytes with 1000 buffered
    // returns 4096: 1000 of sound, 3096 of zeros.
    std::memset(data + taken, 0, size_t(size - taken));
    return size;
}

qint64 SoundBuffer::writeData(char const*, qint64)
{
    return -1;
}

std::unique_ptr<SoundOutput> SoundOutput::create(QObject* parent)
{
    QAudioDeviceInfo const device = QAudioDeviceInfo::defaultOutputDevice();
    if (device.isNull())
        return nullptr;
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(2);
    format.setSampleSize(16);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setCodec(QStringLiteral("audio/pcm"));
    if (!device.isFormatSupported(format))
        format = device.nearestFormat(format);
    // Another rate or mono is fine, since the decoder resamples to what the buffer reports; the
    // sample layout is fixed.
    if (format.sampleSize() != 16 || format.sampleType() != QAudioFormat::SignedInt
        || format.byteOrder() != QAudioFormat::LittleEndian || format.channelCount() < 1 || format.channelCount() > 2
        || format.sampleRate() < 8000)
        return nullptr;
    auto buffer = std::make_shared<SoundBuffer>(format.sampleRate(), format.channelCount());
    auto* output = new QAudioOutput(device, format);
    return std::unique_ptr<SoundOutput>(new SoundOutput(output, std::move(buffer), parent));
}

SoundOutput::SoundOutput(QAudioOutput* output, std::shared_ptr<SoundBuffer> buffer, QObject* parent)
    : QObject(parent)
    , m_output(output)
    , m_buffer(std::move(buffer))
{
    // The QObject base deletes this child only after m_buffer is released, hence the stop() in the
    // destructor.
    m_output->setParent(this);
}

SoundOutput::~SoundOutput()
{
    // The output reads the buffer until it is stopped.
    m_output->stop();
}

void SoundOutput::setVolume(qreal volume)
{
    m_output->setVolume(volume);
}

void SoundOutput::play()
{
    // Only the first call hands over the buffer; later ones continue after suspend().
    if (!m_started) {
        m_started = true;
        m_output->start(m_buffer.get());
    } else {
        m_output->resume();
    }
}

void SoundOutput::pause()
{
    if (m_started)
        m_output->suspend();
}
