#pragma once
// SHA-256 of source files. Uses the processor's SHA instructions where it has them (about ten
// times the speed of a portable implementation, so a checksum never holds up an import of a
// large file); elsewhere Qt's implementation. Both give the same digest.

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <array>
#include <cstdint>

class Sha256
{
public:
    // With useAccelerated false, Qt's implementation even where the instructions exist.
    explicit Sha256(bool useAccelerated = true);

    void addData(char const* data, qint64 length);
    // The digest as 64 lower-case hexadecimal characters; the object is spent afterwards.
    QString hexResult();

    // Whether the processor's SHA instructions are used.
    static bool accelerated();

private:
    void compress(unsigned char const* blocks, qint64 count);

    bool m_accelerated;
    QCryptographicHash m_fallback;
    std::array<std::uint32_t, 8> m_state;
    unsigned char m_buffer[64];
    int m_buffered = 0;
    std::uint64_t m_length = 0;
};
