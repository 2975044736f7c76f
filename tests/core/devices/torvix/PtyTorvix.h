#pragma once
// The simulated lap timer behind a pseudo-terminal, for the real serial-port code: a thread
// reads frames from the master side and writes the logger's replies, in chunks of a chosen size.
// Paced, it takes each frame and sends each reply at a given number of bytes a second, as a
// serial line would carry them.

#include "SimulatedTorvix.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace pellwick::test {

class PtyTorvix
{
public:
    explicit PtyTorvix(SimulatedTorvix& logger, int chunkSize = 1 << 20, int bytesPerSecond = 0)
        : m_logger(logger)
        , m_chunk(chunkSize)
        , m_rate(bytesPerSecond)
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0)
            m_name = QString::fromLocal8Bit(ptsname(m_master));
        m_thread = std::thread([this] { serve(); });
    }
    ~PtyTorvix()
    {
        m_stop = true;
        m_thread.join();
        if (m_master >= 0)
            ::close(m_master);
    }
    PtyTorvix(PtyTorvix const&) = delete;
    PtyTorvix& operator=(PtyTorvix const&) = delete;

    QString portName() const { return m_name; }
    // The cable is pulled when the logger has received this many frames: the master side closes.
    std::atomic<int> cutAfter{-1};

private:
    void serve()
    {
        QByteArray input;
        while (!m_stop && m_master >= 0) {
            pollfd fd{m_master, POLLIN, 0};
            if (poll(&fd, 1, 20) <= 0 || !(fd.revents & POLLIN))
                continue;
            char bytes[4096];
            ssize_t const n = ::read(m_master, bytes, sizeof bytes);
            if (n <= 0)
                continue;
            input.append(bytes, int(n));
            while (input.size() >= SimulatedTorvix::FRAME_BYTES) {
                // The frame's bytes come in at the line's pace, then the reply goes out at it.
                auto due = std::chrono::steady_clock::now() + lineTime(SimulatedTorvix::FRAME_BYTES);
                std::this_thread::sleep_until(due);
                QByteArray const reply = m_logger.receive(input.left(SimulatedTorvix::FRAME_BYTES));
                input.remove(0, SimulatedTorvix::FRAME_BYTES);
                if (m_logger.frames.size() == cutAfter) {
                    ::close(m_master);
                    m_master = -1;
                    return;
                }
                for (int at = 0; at < reply.size(); at += m_chunk) {
                    QByteArray const part = reply.mid(at, m_chunk);
                    due += lineTime(part.size());
                    std::this_thread::sleep_until(due);
                    if (::write(m_master, part.constData(), size_t(part.size())) < 0)
                        break;
                }
            }
        }
    }

    std::chrono::nanoseconds lineTime(int bytes) const
    {
        return std::chrono::nanoseconds(m_rate > 0 ? qint64(bytes) * 1000000000 / m_rate : 0);
    }

    SimulatedTorvix& m_logger;
    int m_chunk;
    int m_rate;
    int m_master = -1;
    QString m_name;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace pellwick::test
