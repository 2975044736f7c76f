#pragma once

// The serving child process of a benchmark that keeps its server out of the measured process: it
// writes a greeting line, then answers each command line read from stdin with the line `handle`
// gives (nothing for a null answer), and ends when stdin closes. `ServingProcess` is the measuring
// side: it starts this program again with "--serve" and its arguments, reads the answers, and
// closes the child's stdin (killing it if it does not end) when it goes.

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QSocketNotifier>

#include <functional>
#include <unistd.h>

inline int serveCommands(QByteArray const& greeting, std::function<QByteArray(QByteArray const&)> const& handle)
{
    QFile output;
    output.open(stdout, QIODevice::WriteOnly);
    auto const answer = [&output](QByteArray const& line) {
        output.write(line + '\n');
        output.flush();
    };
    answer(greeting);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        ssize_t const read = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (read <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, int(read));
        for (int end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            QByteArray const command = pending.left(end);
            pending.remove(0, end + 1);
            QByteArray const reply = handle(command);
            if (!reply.isNull())
                answer(reply);
        }
    });
    return QCoreApplication::exec();
}

class ServingProcess : public QProcess
{
public:
    ServingProcess(QStringList const& arguments, int answerTimeoutMs)
        : m_answerTimeoutMs(answerTimeoutMs)
    {
        setProgram(QCoreApplication::applicationFilePath());
        setArguments(QStringList{QStringLiteral("--serve")} + arguments);
        setProcessChannelMode(QProcess::ForwardedErrorChannel);
        start();
    }

    ~ServingProcess() override
    {
        closeWriteChannel();
        if (!waitForFinished(10000)) {
            kill();
            waitForFinished();
        }
    }

    // The next answer line, without its line end.
    QByteArray answer()
    {
        while (!canReadLine()) {
            if (!waitForReadyRead(m_answerTimeoutMs))
                qFatal("The fake cloud does not answer");
        }
        return readLine().trimmed();
    }

private:
    int const m_answerTimeoutMs;
};
