/*
 * Builds an isolated home, then forks gnome-keyring-daemon with its environment pointed there and
 * its stdin on a pipe, and feeds the password through that pipe. The daemon is killed and reaped
 * when the object is destroyed. If pipe or fork fails, pid_ stays -1, so isRunning returns false
 * and the destructor does nothing.
 */
#include "support/KeyringDaemon.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelmor {

KeyringDaemon::KeyringDaemon(const std::string& busAddress, const std::filesystem::path& home,
                             const std::string& password)
{
    for (const char* folder : {"data", "config", "cache", "runtime"})
        std::filesystem::create_directories(home / folder);
    // owner_all replaces the folder's mode with 0700, which the XDG base directory rules require
    // for the runtime folder.
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    int input[2];
    if (::pipe2(input, O_CLOEXEC) != 0)
        return;
    pid_ = ::fork();
    // In the child, stdin becomes the pipe's read end. dup2's copy does not carry O_CLOEXEC, so it
    // survives exec while both original descriptors close.
    if (pid_ == 0) {
        ::dup2(input[0], STDIN_FILENO);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
        // No dconf service answers on the test's bus.
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        ::unsetenv("DISPLAY");
        // --unlock makes the daemon read the password from stdin.
        if (password.empty())
            ::execlp("gnome-keyring-daemon", "gnome-keyring-daemon", "--foreground", "--components=secrets", nullptr);
        else
            ::execlp("gnome-keyring-daemon", "gnome-keyring-daemon", "--foreground", "--components=secrets",
                     "--unlock", nullptr);
        ::_exit(127);
    }
    ::close(input[0]);
    // The daemon reads the password up to the end of its input.
    if (pid_ > 0 && !password.empty())
        [[maybe_unused]] const auto written = ::write(input[1], password.data(), password.size());
    ::close(input[1]);
}

// Sends SIGTERM, then reaps the child, retrying waitpid when a signal interrupts it, so no zombie
// is left.
KeyringDaemon::~KeyringDaemon()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

bool KeyringDaemon::isRunning() const
{
    // WNOHANG yields 0 while the child lives. Once the child has exited, this call reaps it and
    // later calls fail, so the answer stays false.
    return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0;
}

}  // namespace zelmor
