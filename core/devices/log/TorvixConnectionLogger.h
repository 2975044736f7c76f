#pragma once
// TorvixConnectionLogger: the time-stamped log of what passes between the program and Torvix lap
// timers, the file "TorvixConnectionLog.log" in the data folder.
//
// One process-wide instance (getLogger), created on first use and destroyed at process exit.
// Its file name is made absolute when the instance is built, so the first use must come after
// the program moved into its data folder. enable() counts: the file is opened for appending when
// the count leaves 0 and stays open until the instance goes.
//
// Any thread: every operation takes the recursive lock with a try-lock of one second and gives
// up (with a critical message) when it cannot get it.

#include <QFile>
#include <QMutex>
#include <QString>
#include <QTextStream>

class TorvixConnectionLogger
{
public:
    static QString const LOG_FILE_NAME; // "TorvixConnectionLog.log"
    static int constexpr LOCK_TIMEOUT_MS = 1000;

    static TorvixConnectionLogger& getLogger();

    // The log on a file; a relative name is taken against the current folder now.
    explicit TorvixConnectionLogger(QString const& fileName = LOG_FILE_NAME);
    ~TorvixConnectionLogger();
    TorvixConnectionLogger(TorvixConnectionLogger const&) = delete;
    TorvixConnectionLogger& operator=(TorvixConnectionLogger const&) = delete;

    void enable();
    // Writes one time-stamped line while enabled; nothing otherwise.
    void log(QString const& message);

    QString fileName() const { return m_file.fileName(); }
    int enableCount() const { return m_enableCount; }

private:
    void writeLine(QString const& message);

    QFile m_file;
    QTextStream m_stream;
    int m_enableCount = 0;
    QRecursiveMutex m_lock;
};
