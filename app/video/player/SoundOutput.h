#pragma once
// The sound of a playing video, through Qt Multimedia.
//
// SoundBuffer carries 16-bit interleaved PCM from the decoding thread (push) to the audio output
// (readData, on the GUI thread), under a mutex. Each stretch of sound belongs to one play serial:
// restart(serial) empties the buffer and from then on takes only bytes of that serial, so sound
// decoded before a seek never plays after it. What does not fit is dropped; an empty buffer reads
// as silence, so the output never stalls.
//
// SoundOutput owns the audio output and the buffer (shared with the decoder, which may outlive
// it). It exists only when the system has an output device: without one the player is silent.

#include <QByteArray>
#include <QIODevice>
#include <QMutex>
#include <QObject>

#include <memory>

class QAudioOutput;

class SoundBuffer : public QIODevice
{
    Q_OBJECT

public:
    SoundBuffer(int sampleRate, int channels);

    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }

    void push(quint64 serial, QByteArray const& pcm);
    void restart(quint64 serial);
    int bufferedBytes() const;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(char const* data, qint64 maxSize) override;

private:
    int const m_sampleRate;
    int const m_channels;
    int const m_capacity;
    mutable QMutex m_mutex;
    QByteArray m_bytes;
    quint64 m_serial = 0;
};

class SoundOutput : public QObject
{
    Q_OBJECT

public:
    // Null when there is no output device or it takes no 16-bit sound.
    static std::unique_ptr<SoundOutput> create(QObject* parent = nullptr);
    ~SoundOutput() override;

    std::shared_ptr<SoundBuffer> const& buffer() const { return m_buffer; }

    void setVolume(qreal volume);
    // Starts or resumes pulling from the buffer; suspends.
    void play();
    void pause();

private:
    SoundOutput(QAudioOutput* output, std::shared_ptr<SoundBuffer> buffer, QObject* parent);

    QAudioOutput* m_output;
    std::shared_ptr<SoundBuffer> m_buffer;
    bool m_started = false;
};
