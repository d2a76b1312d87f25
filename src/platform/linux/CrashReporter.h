#pragma once

#include "async/Executor.h"
#include "async/TaskHandle.h"
#include "platform/http/HttpTransport.h"
#include "platform/linux/CrashReportSpool.h"

#include <memory>
#include <string>

namespace zelmor {

// Writes a report when the process crashes (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) and sends
// the reports of earlier runs. The handler runs on an alternate stack (in the thread that called
// start(); other threads crash on their own stacks) and calls only async-signal-safe functions:
// everything it writes except the signal, the faulting address, the time and the backtrace is
// prepared by start(). After writing it restores the default action and
// raises the signal again, so the exit status and any core dump stay as they were.
class CrashReporter {
public:
    struct Identity {
        std::string displayName;
        std::string shortVersion;
        std::string buildVersion;
        std::string userName;  // written only when default personal data may be sent
        std::string hostName;
    };

    CrashReporter(Identity identity, CrashReportSpool spool, std::shared_ptr<HttpTransport> transport,
                  Executor& executor);

    // Where this build sends reports (the CMake option ZELMOR_CRASH_REPORT_URL); empty keeps them local.
    static std::string builtInDestination();

    // Once per process: later calls do nothing and return an empty handle. Prepares the spool
    // folder (throws std::filesystem::filesystem_error when it cannot), keeps its newest reports,
    // installs the handlers, and, when `destination` is not empty, starts sending the reports
    // already spooled; the handle refers to that upload.
    TaskHandle<> start(std::string destination, bool sendDefaultPii);

private:
    Identity identity_;
    CrashReportSpool spool_;
    std::shared_ptr<HttpTransport> transport_;
    Executor& executor_;
};

}  // namespace zelmor
