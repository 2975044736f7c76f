/*
 * One byte written by the SIGTERM handler into s_fds[0] wakes the notifier on s_fds[1];
 * readSignal() takes it out and emits the request from the event loop. The pair is global because
 * a signal handler gets no object, and -1 in it means that nobody is watching.
 */
#include "startup/TerminationSignal.h"

#include <QSocketNotifier>
#include <QtGlobal>

#include <sys/socket.h>
#include <unistd.h>

namespace {

int s_fds[2] = {-1, -1};

void handleTerm(int)
{
    char const byte = 1;
    ssize_t const written = ::write(s_fds[0], &byte, 1);
    (void)written;
}

} // namespace

TerminationSignal::TerminationSignal(QObject* parent)
    : QObject(parent)
{
    if (s_fds[0] != -1 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_fds) != 0) {
        qWarning("The termination signal cannot be watched");
        return;
    }
    m_notifier = new QSocketNotifier(s_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignal::readSignal);

    struct sigaction action {};
    action.sa_handler = handleTerm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    m_installed = ::sigaction(SIGTERM, &action, &m_previous) == 0;
}

TerminationSignal::~TerminationSignal()
{
    if (m_installed)
        ::sigaction(SIGTERM, &m_previous, nullptr);
    if (m_notifier) {
        // The notifier goes before its descriptor is closed, so it never watches a closed or
        // reused number.
        delete m_notifier;
        ::close(s_fds[0]);
        ::close(s_fds[1]);
        s_fds[0] = s_fds[1] = -1;
    }
}

void TerminationSignal::readSignal()
{
    char byte = 0;
    ssize_t const read = ::read(s_fds[1], &byte, 1);
    (void)read;
    emit terminationRequested();
}
