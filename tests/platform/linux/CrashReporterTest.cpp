/*
 * Crashes child processes in several ways while a CrashReporter runs, then checks what reaches the
 * spool. The child must still end by the crash's own signal and leave exactly one report. That
 * report holds the application header, signal, address, time and a backtrace, with user and host
 * only when personal data is allowed.
 */
#include "async/ManualExecutor.h"
#include "platform/linux/CrashReporter.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// These tests crash child processes on purpose; the sanitizers own these signals, so they run in
// the normal tree only.

namespace zelmor {
namespace {

struct CrashCase {
    std::string name;
    int signal;
    bool sendDefaultPii;
    void (*crash)();
};

void raiseSegv()
{
    std::raise(SIGSEGV);
}
void dereferenceNull()
{
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}
void abortProgram()
{
    std::abort();
}
void raiseFpe()
{
    std::raise(SIGFPE);
}

class CrashReporterTest : public ::testing::TestWithParam<CrashCase> {
protected:
    // Runs `crash` in a child that started a reporter; returns the child's wait status.
    int crashInChild(const CrashCase& c)
    {
        // Forking keeps the crash in a child, so the test process survives to read the spool the
        // child wrote into the shared fixture folder.
        const pid_t child = ::fork();
        if (child == 0) {
            // A zero core limit keeps the crashing child from leaving a core file behind.
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ManualExecutor executor;
            // The third and fourth fields show in the report as version 1.5 (28). The user and
            // host names are the personal data that sendDefaultPii governs.
            CrashReporter reporter({"Zelmor Prayer", "1.5", "28", "amina", "minaret"}, spool, nullptr, executor);
            reporter.start("", c.sendDefaultPii);
            c.crash();
            // Exiting normally with 3 would fail the WIFSIGNALED check if the crash did not end
            // the child.
            std::_Exit(3);  // not reached
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return status;
    }

    TemporaryFolder folder;
    CrashReportSpool spool{folder.path() / "crashes"};
};

TEST_P(CrashReporterTest, ACrashLeavesOneReportAndEndsByItsSignal)
{
    const auto& c = GetParam();
    const int status = crashInChild(c);
    // The reporter must not swallow the signal: the child has to die by the very signal the case
    // raised.
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);

    const auto reports = spool.reports();
    ASSERT_EQ(reports.size(), 1u);
    std::ifstream file(reports[0]);
    std::stringstream text;
    text << file.rdbuf();
    const std::string report = text.str();
    EXPECT_TRUE(report.starts_with("Zelmor Prayer crash report\napplication: Zelmor Prayer\nversion: 1.5 (28)\n"))
        << report;
    EXPECT_NE(report.find("\nsignal: " + std::to_string(c.signal) + " "), std::string::npos) << report;
    EXPECT_NE(report.find("\naddress: 0x"), std::string::npos) << report;
    EXPECT_NE(report.find("\ntime: 1"), std::string::npos) << report;
    EXPECT_NE(report.find("\nbacktrace:\n"), std::string::npos) << report;
    // 12 is the length of the backtrace heading, so anything past it means at least part of a
    // frame was written.
    EXPECT_GT(report.size(), report.find("\nbacktrace:\n") + 12) << "no frames";
    // The user and host lines appear exactly when sendDefaultPii was passed to start.
    EXPECT_EQ(report.find("user: amina\nhost: minaret\n") != std::string::npos, c.sendDefaultPii) << report;
    EXPECT_EQ(std::filesystem::status(spool.folder()).permissions(), std::filesystem::perms::owner_all);
}

// The null write is a real fault rather than a raised signal, and abort ends by SIGABRT.
INSTANTIATE_TEST_SUITE_P(Table, CrashReporterTest,
                         ::testing::Values(CrashCase{"RaisedSegv", SIGSEGV, false, raiseSegv},
                                           CrashCase{"RaisedSegvWithPersonalData", SIGSEGV, true, raiseSegv},
                                           CrashCase{"NullWrite", SIGSEGV, true, dereferenceNull},
                                           CrashCase{"Abort", SIGABRT, false, abortProgram},
                                           CrashCase{"RaisedFpe", SIGFPE, false, raiseFpe}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zelmor
