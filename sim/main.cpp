// rfidtool-sim: the simulated reader module on a pseudo-terminal, with a
// console on standard input. See sim/README.md.

#include "sim/CommandLine.h"
#include "sim/Console.h"
#include "sim/ConsoleLines.h"
#include "sim/PtySimulator.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <poll.h>
#include <sstream>
#include <sys/signalfd.h>
#include <unistd.h>

using namespace rfid::sim;

namespace {

// While in the background of its terminal, the console is not read; it looks
// again at this interval, besides when SIGCONT says the job was resumed.
constexpr int kBackgroundRecheckMs = 250;

// SIGINT, SIGTERM and SIGHUP arrive through a descriptor, so the main loop
// can remove the symlink and close the pty before exiting; SIGCONT comes the
// same way (continuing still happens) to say that `fg` may have given the
// terminal back. They are blocked before the simulator's thread starts so
// that it inherits the mask.
int blockSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    sigaddset(&signals, SIGCONT);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    // Whoever reads the first line may close the pipe; output then goes nowhere.
    std::signal(SIGPIPE, SIG_IGN);
    // Started with & from a shell with job control, the simulator must keep
    // serving the line: a read (or with `stty tostop` a write) on the terminal
    // from the background would stop the whole process.
    std::signal(SIGTTIN, SIG_IGN);
    std::signal(SIGTTOU, SIG_IGN);
    return signalfd(-1, &signals, SFD_CLOEXEC);
}

// True when a signal other than SIGCONT arrived: time to end.
bool terminationSignal(int signalFd)
{
    signalfd_siginfo info{};
    const ssize_t got = read(signalFd, &info, sizeof info);
    return got == ssize_t(sizeof info) && info.ssi_signo != SIGCONT;
}

// The console is read only from a terminal whose foreground job this is; a
// pipe or file, or a terminal that is not the controlling one (it has no
// foreground job for us), is always read.
bool consoleInForeground()
{
    if (!isatty(STDIN_FILENO))
        return true;
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    return foreground < 0 || foreground == getpgrp();
}

void configure(PtySimulator &simulator, const Settings &settings)
{
    if (settings.card)
        simulator.placeCard(*settings.card, settings.uid);
    else
        simulator.removeCard();
    simulator.setOptions(settings.faults);
    simulator.setPacing(settings.pacing);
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

// The console talks to one module of the bench at a time: `module K`
// chooses it (1 at start).
class Bench
{
public:
    std::vector<std::unique_ptr<PtySimulator>> modules;
    std::vector<std::unique_ptr<Console>> consoles;
    std::size_t current = 0;

    std::string execute(const std::string &line)
    {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first != "module")
            return consoles[current]->execute(line);
        std::size_t k = 0;
        if (!(words >> k) || k < 1 || k > modules.size())
            return "error: module takes a number from 1 to " + std::to_string(modules.size()) +
                   "\n";
        current = k - 1;
        return "module " + std::to_string(k) + ": " + modules[current]->slavePath() + "\n";
    }
};

void run(Bench &bench, const ConsoleLines::Line &line)
{
    if (line.overLong)
        std::cout << "error: line longer than " << ConsoleLines::kMaxLine << " characters\n";
    else
        std::cout << bench.execute(line.text);
    std::cout << std::flush;
}

// Runs console lines from standard input until a termination signal. At the
// end of standard input the simulator keeps running, so that it can be
// started in the background with </dev/null.
void serve(Bench &bench, int signalFd)
{
    bool inputOpen = true;
    ConsoleLines lines;
    for (;;) {
        const bool reading = inputOpen && consoleInForeground();
        pollfd fds[2] = {{signalFd, POLLIN, 0}, {reading ? STDIN_FILENO : -1, POLLIN, 0}};
        const int timeout = inputOpen && !reading ? kBackgroundRecheckMs : -1;
        if (poll(fds, 2, timeout) < 0 && errno != EINTR)
            return;
        if ((fds[0].revents & POLLIN) && terminationSignal(signalFd))
            return;
        if (!(fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buffer[1024];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || !consoleInForeground()))
            continue; // sent to the background between the check and the read
        if (got <= 0) {
            inputOpen = false;
            run(bench, lines.finish());
            continue;
        }
        for (const ConsoleLines::Line &line : lines.add(buffer, std::size_t(got)))
            run(bench, line);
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

    const int signalFd = blockSignals();
    Bench bench;
    std::vector<std::string> links;
    int status = 0;
    for (int k = 1; k <= settings.count && status == 0; ++k) {
        const Settings own = moduleSettings(settings, k);
        auto simulator = std::make_unique<PtySimulator>();
        configure(*simulator, own);
        std::string error;
        if (signalFd < 0 || !simulator->start(&error)) {
            std::cerr << "rfidtool-sim: cannot open a pseudo-terminal: " << error << "\n";
            status = 1;
            break;
        }
        const std::string path = simulator->slavePath();
        // The link first: whoever reads the path may use the link at once.
        const std::string link = moduleLink(settings, k);
        if (!link.empty() && !createLink(link, path))
            status = 1;
        else
            std::cout << path << std::endl;
        links.push_back(status == 0 ? link : std::string());
        bench.consoles.push_back(std::make_unique<Console>(*simulator, own.uid));
        bench.modules.push_back(std::move(simulator));
    }
    if (status == 0)
        serve(bench, signalFd);

    for (std::size_t k = 0; k < bench.modules.size(); ++k) {
        if (k < links.size() && !links[k].empty())
            removeLink(links[k], bench.modules[k]->slavePath());
        bench.modules[k]->stop();
    }
    return status;
}
