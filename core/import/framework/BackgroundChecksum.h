#pragma once
// The SHA-256 of a source file, computed on a thread of its own while the parser reads the same
// file: on a long file the hash costs about as much as the parse itself, and nothing of the
// parse depends on it. The thread reads the file through its own handle, from the start.
//
// result() waits for the hash and returns it as Parser::computeChecksum does (64 lower-case
// hexadecimal characters) or throws its DataException when the file cannot be read whole. An
// object dropped before result() (a failed parse) stops the thread at its next block and waits
// for it: no thread outlives the parse.

#include <QString>

#include <atomic>
#include <exception>
#include <thread>

class BackgroundChecksum
{
public:
    explicit BackgroundChecksum(QString fileName);
    ~BackgroundChecksum();
    BackgroundChecksum(BackgroundChecksum const&) = delete;
    BackgroundChecksum& operator=(BackgroundChecksum const&) = delete;

    // Once only.
    QString result();

private:
    void run();

    QString const m_fileName;
    std::atomic<bool> m_cancelled{false};
    QString m_result;
    std::exception_ptr m_error;
    std::thread m_thread;
};
