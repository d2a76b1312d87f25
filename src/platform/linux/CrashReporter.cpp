/*
 * Installs crash signal handlers that write a report into the spool folder and then let the signal
 * end the process as it would have. start() does all the preparation in ordinary code: it readies
 * and prunes the spool, fills handlerState's fixed buffers, warms up backtrace and installs the
 * handlers. After that the handler only reads that state, and the reporting flag lets only the
 * first crashing thread write. With a destination and a transport, start() also spawns the upload
 * of earlier runs' reports.
 */
#include "platform/linux/CrashReporter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <memory>

#ifndef ZELMOR_CRASH_REPORT_URL
#error "ZELMOR_CRASH_REPORT_URL must be defined by the build"
#endif

namespace zelmor {

namespace {

constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int maximumFrames = 64;

// What the handler reads: filled by start() before any handler is installed, never changed after.
struct HandlerState {
    // The buffers have a fixed size because the handler cannot allocate; copyInto cuts longer text
    // to fit.
    char folder[4096] = {};
    char header[4096] = {};         // name and versions
    char personalLines[1024] = {};  // user and host, or nothing
};
HandlerState handlerState;
bool started = false;
std::atomic<bool> reporting{false};

const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

// ---- writing from the handler: no allocation, no locks, no stdio ------------------------------

void writeText(int fd, const char* text)
{
    std::size_t length = std::strlen(text);
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

void writeNumber(int fd, std::uint64_t value, unsigned base)
{
    char digits[24];
    char* at = digits + sizeof digits;
    *--at = '\0';
    do {
        *--at = "0123456789abcdef"[value % base];
        value /= base;
    } while (value > 0);
    writeText(fd, at);
}

void writeReport(int signal, const siginfo_t* info)
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    char path[sizeof handlerState.folder + 64];
    std::size_t length = std::strlen(handlerState.folder);
    std::memcpy(path, handlerState.folder, length);
    path[length++] = '/';
    CrashReportSpool::formatReportName(path + length, sizeof path - length, now.tv_sec, now.tv_nsec, ::getpid());

    // O_EXCL refuses an existing file, so a name collision loses this report instead of
    // overwriting another; mode 0600 keeps the file to the user.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    writeText(fd, handlerState.header);
    writeText(fd, "signal: ");
    writeNumber(fd, static_cast<std::uint64_t>(signal), 10);
    writeText(fd, " ");
    writeText(fd, signalName(signal));
    writeText(fd, "\naddress: 0x");
    writeNumber(fd, reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr), 16);
    writeText(fd, "\ntime: ");
    writeNumber(fd, static_cast<std::uint64_t>(now.tv_sec), 10);
    writeText(fd, "\n");
    writeText(fd, handlerState.personalLines);
    writeText(fd, "backtrace:\n");
    // backtrace_symbols_fd writes the symbols straight to the descriptor, without the allocation
    // that backtrace_symbols makes.
    void* frames[maximumFrames];
    ::backtrace_symbols_fd(frames, ::backtrace(frames, maximumFrames), fd);
    ::fsync(fd);
    ::close(fd);
}

void handleCrash(int signal, siginfo_t* info, void*)
{
    // errno is saved and restored so that the interrupted code does not see it changed by open or
    // write.
    const int savedErrno = errno;
    // One report per process, even when several threads crash at once.
    if (!reporting.exchange(true))
        writeReport(signal, info);
    // SA_RESETHAND restored the default action; the raised signal is delivered when we return.
    ::raise(signal);
    errno = savedErrno;
}

// ---- preparing, in ordinary code ------------------------------------------------------------

void copyInto(char* out, std::size_t capacity, const std::string& text)
{
    // capacity must be at least 1; longer text is cut, so a 5000-byte header keeps its first 4095
    // bytes and the terminator.
    const std::size_t length = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

void installHandlers()
{
    static std::unique_ptr<char[]> alternateStack;
    const std::size_t stackSize = std::max<std::size_t>(SIGSTKSZ, 64 * 1024);
    alternateStack = std::make_unique<char[]>(stackSize);
    stack_t stack {};
    stack.ss_sp = alternateStack.get();
    stack.ss_size = stackSize;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = handleCrash;
    // SA_ONSTACK runs the handler on the alternate stack, so a stack overflow can still be
    // reported. SA_RESETHAND restores the default action on entry, which the handler's raise
    // relies on.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    // Blocking all five crash signals while the handler runs keeps a second crash signal from
    // interrupting a report mid-write.
    sigemptyset(&action.sa_mask);
    for (const int signal : crashSignals)
        sigaddset(&action.sa_mask, signal);
    for (const int signal : crashSignals)
        ::sigaction(signal, &action, nullptr);
}

}  // namespace

CrashReporter::CrashReporter(Identity identity, CrashReportSpool spool, std::shared_ptr<HttpTransport> transport,
                             Executor& executor)
    : identity_(std::move(identity)), spool_(std::move(spool)), transport_(std::move(transport)),
      executor_(executor)
{
}

std::string CrashReporter::builtInDestination()
{
    return ZELMOR_CRASH_REPORT_URL;
}

TaskHandle<> CrashReporter::start(std::string destination, bool sendDefaultPii)
{
    // The flag is static rather than a member because the handlers and their state belong to the
    // whole process.
    if (started)
        return {};
    // Preparing and pruning come before started is set, so if either throws, a later call is free
    // to try again.
    spool_.prepare();
    spool_.prune();
    started = true;

    copyInto(handlerState.folder, sizeof handlerState.folder, spool_.folder().string());
    copyInto(handlerState.header, sizeof handlerState.header,
             identity_.displayName + " crash report\napplication: " + identity_.displayName +
                 "\nversion: " + identity_.shortVersion + " (" + identity_.buildVersion + ")\n");
    if (sendDefaultPii)
        copyInto(handlerState.personalLines, sizeof handlerState.personalLines,
                 "user: " + identity_.userName + "\nhost: " + identity_.hostName + "\n");
    // The first backtrace loads the unwinder, which allocates; the handler must not be the first.
    void* frames[1];
    ::backtrace(frames, 1);
    installHandlers();

    if (destination.empty() || !transport_)
        return {};
    // The upload gets its own copy of the spool and its own share of the transport, so while it
    // runs it does not rely on this reporter's members.
    return spawn(executor_, CrashReportSpool::upload(spool_, transport_, std::move(destination)));
}

}  // namespace zelmor
