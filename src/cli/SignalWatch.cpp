#include "SignalWatch.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace rfid::cli {
namespace {

int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_count = 0;

void onSignal(int)
{
    g_count = g_count + 1;
    if (g_count > 1)
        ::_exit(130);
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
}

// SIGPIPE comes again with every write to a closed pipe (stderr's trace, a
// last result), so it never counts as the second signal that ends the
// process without EndFunction.
void onBrokenPipe(int)
{
    if (g_count != 0)
        return;
    g_count = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
}

} // namespace

SignalWatch::SignalWatch(QObject *parent) : QObject(parent)
{
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // no watch: the default handlers stay and end the process
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalWatch::onReadable);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr); // the terminal closed: as Ctrl+C
    action.sa_handler = onBrokenPipe;
    ::sigaction(SIGPIPE, &action, nullptr);
}

SignalWatch::~SignalWatch()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
    // Still no SIGPIPE: the last words on a closed standard error must not
    // kill the process before it returns its status.
    std::signal(SIGPIPE, SIG_IGN);
    if (g_pipe[0] >= 0) {
        delete m_notifier;
        ::close(g_pipe[0]);
        ::close(g_pipe[1]);
        g_pipe[0] = g_pipe[1] = -1;
    }
}

bool SignalWatch::caught() const
{
    return m_caught || g_count > 0;
}

void SignalWatch::onReadable()
{
    char bytes[16];
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    m_caught = true;
    emit raised();
}

} // namespace rfid::cli
