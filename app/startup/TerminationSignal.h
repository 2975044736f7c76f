#pragma once
// TerminationSignal: turns SIGTERM into a Qt signal on the GUI thread.
//
// The handler only writes one byte into a socket pair (safe in a signal handler); a socket
// notifier on the other end emits terminationRequested() from the event loop. One instance at a
// time installs the handler; destroying it puts the previous disposition back.

#include <QObject>

#include <csignal>

class QSocketNotifier;

class TerminationSignal : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignal(QObject* parent = nullptr);
    ~TerminationSignal() override;

    bool isInstalled() const { return m_installed; }

signals:
    void terminationRequested();

private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
    struct sigaction m_previous {};
    bool m_installed = false;
};
