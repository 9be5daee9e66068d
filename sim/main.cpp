// rfidtool-sim: the simulated reader module on a pseudo-terminal, with a
// console on standard input. See sim/README.md.

#include "sim/CommandLine.h"
#include "sim/Console.h"
#include "sim/PtySimulator.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

using namespace rfid::sim;

namespace {

// SIGINT, SIGTERM and SIGHUP arrive through a descriptor, so the main loop
// can remove the symlink and close the pty before exiting. They are blocked
// before the simulator's thread starts so that it inherits the mask.
int blockTerminationSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    // Whoever reads the first line may close the pipe; output then goes nowhere.
    std::signal(SIGPIPE, SIG_IGN);
    return signalfd(-1, &signals, SFD_CLOEXEC);
}

void configure(PtySimulator &simulator, const Settings &settings)
{
    if (settings.card)
        simulator.placeCard(*settings.card, settings.uid);
    else
        simulator.removeCard();
    simulator.setOptions(settings.faults);
    simulator.setAutoTap(settings.autoTap);
}

// An existing symlink (left by an earlier run) is replaced; any other file is not.
bool createLink(const std::string &link, const std::string &target)
{
    char existing[PATH_MAX];
    if (readlink(link.c_str(), existing, sizeof existing) >= 0)
        unlink(link.c_str());
    if (symlink(target.c_str(), link.c_str()) == 0)
        return true;
    std::perror(("rfidtool-sim: --link " + link).c_str());
    return false;
}

void removeLink(const std::string &link, const std::string &target)
{
    char existing[PATH_MAX];
    const ssize_t size = readlink(link.c_str(), existing, sizeof existing - 1);
    if (size >= 0 && std::string(existing, std::size_t(size)) == target)
        unlink(link.c_str());
}

// Runs console lines from standard input until a termination signal. At the
// end of standard input the simulator keeps running, so that it can be
// started in the background with </dev/null.
void serve(Console &console, int signalFd)
{
    bool inputOpen = true;
    std::string pending;
    for (;;) {
        pollfd fds[2] = {{signalFd, POLLIN, 0}, {inputOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[0].revents & POLLIN)
            return;
        if (!(fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buffer[1024];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            inputOpen = false;
            std::cout << console.execute(pending) << std::flush;
            pending.clear();
            continue;
        }
        pending.append(buffer, std::size_t(got));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            std::cout << console.execute(std::string_view(pending).substr(0, end)) << std::flush;
            pending.erase(0, end + 1);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    Settings settings;
    try {
        settings = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError &error) {
        std::cerr << "rfidtool-sim: " << error.what() << "\nTry rfidtool-sim --help.\n";
        return 2;
    }
    if (settings.help) {
        std::cout << usageText();
        return 0;
    }

    const int signalFd = blockTerminationSignals();
    PtySimulator simulator;
    configure(simulator, settings);
    std::string error;
    if (signalFd < 0 || !simulator.start(&error)) {
        std::cerr << "rfidtool-sim: cannot open a pseudo-terminal: " << error << "\n";
        return 1;
    }
    const std::string path = simulator.slavePath();
    std::cout << path << std::endl;
    if (!settings.link.empty() && !createLink(settings.link, path))
        return 1;

    Console console(simulator, settings.uid);
    serve(console, signalFd);

    if (!settings.link.empty())
        removeLink(settings.link, path);
    simulator.stop();
    return 0;
}
