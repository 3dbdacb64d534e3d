/*
 * Turns SIGTERM and SIGINT into a call in the event loop through a socket pair. The handler writes
 * a byte to one end; a QSocketNotifier on the other end wakes the loop, which drains the bytes and
 * calls close. When the owner is destroyed, both signals go back to their default action.
 */
#include "TerminationSignals.h"

#include <QObject>

#if defined(Q_OS_UNIX)
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A signal handler may only write to a descriptor; the event loop reads it.
int g_wake[2] = {-1, -1};

void OnSignal(int)
{
    // The handler may interrupt code that is reading errno, so it restores errno.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_wake[0], &byte, 1);
    errno = saved;
}

} // namespace

void CloseOnTerminationSignals(QObject *owner, const std::function<void()> &close)
{
    // The pair is made once and reused by later calls. Non-blocking ends keep the handler from
    // waiting and let the drain loop stop when the socket is empty.
    if (g_wake[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_wake) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_wake[1], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [close] {
        char bytes[16];
        // Several signals queued before the loop runs give a single close.
        while (::read(g_wake[1], bytes, sizeof bytes) > 0) {
        }
        close();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    QObject::connect(owner, &QObject::destroyed, [] {
        // Later signals end the program the usual way again.
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
    });
}

void IgnoreFileSizeLimitSignal()
{
    ::signal(SIGXFSZ, SIG_IGN);
}

#else

void CloseOnTerminationSignals(QObject *, const std::function<void()> &) {}

void IgnoreFileSizeLimitSignal() {}

#endif
