/*
 * Runs a private dbus-daemon for a test. It writes a configuration that listens in folder_'s path,
 * forks the daemon with its stdout on a pipe, and reads back the bus address the daemon prints.
 * The destructor sends SIGTERM and reaps the process. If no line arrives in time, the address read
 * is empty.
 */
#include "support/PrivateDBusDaemon.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelmor {

namespace {

constexpr int startTimeoutMs = 10'000;

// The session bus's policy without its <standard_session_servicedirs/> and includes: nothing
// here can start a service.
void writeConfiguration(const std::filesystem::path& file, const std::filesystem::path& socketFolder)
{
    // unix:dir makes the daemon create its socket under a generated name in that folder, so the
    // address must be read back. The policy lets any connection send anywhere, eavesdrop and own
    // any name.
    std::ofstream(file) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig>\n"
                           "  <type>session</type>\n"
                           "  <listen>unix:dir="
                        << socketFolder.string()
                        << "</listen>\n"
                           "  <auth>EXTERNAL</auth>\n"
                           "  <policy context=\"default\">\n"
                           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                           "    <allow eavesdrop=\"true\"/>\n"
                           "    <allow own=\"*\"/>\n"
                           "  </policy>\n"
                           "</busconfig>\n";
}

// One line from `fd` within `timeoutMs`; empty on end of file or time-out.
std::string readLine(int fd, int timeoutMs)
{
    // The deadline is fixed once, so each poll gets only what is left: after 3 s of a 10 s limit
    // it waits at most 7000 ms. A passed deadline becomes 0, and poll then returns at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string line;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        const int n = ::poll(&ready, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        char c;
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        // A line cut off by end of file is dropped, not returned.
        if (got <= 0)
            return {};
        if (c == '\n')
            return line;
        line += c;
    }
}

}  // namespace

PrivateDBusDaemon::PrivateDBusDaemon()
{
    const auto configuration = folder_.path() / "bus.conf";
    writeConfiguration(configuration, folder_.path());
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    const std::string configArgument = "--config-file=" + configuration.string();
    // --nofork keeps the daemon in this child, so pid_ is the process that kill and waitpid reach.
    // --print-address writes the address and a newline to stdout, which here is the pipe.
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::execlp("dbus-daemon", "dbus-daemon", configArgument.c_str(), "--nofork", "--print-address", nullptr);
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The parent's write end is already closed, so if exec fails, the child's exit closes the last
    // writer and readLine sees end of file instead of waiting the full ten seconds.
    if (pid_ > 0)
        address_ = readLine(pipeFds[0], startTimeoutMs);
    ::close(pipeFds[0]);
}

PrivateDBusDaemon::~PrivateDBusDaemon()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    // Waits again after a signal interrupts it, so the daemon is reaped before the object is gone.
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace zelmor
