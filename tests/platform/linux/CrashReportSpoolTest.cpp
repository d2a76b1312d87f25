/*
 * Tests the crash report spool. Reports are files named by crash time and process, so name order
 * is time order. They are kept in a folder only the user can enter, pruned to the newest ten, and
 * uploaded one POST each, deleted only when the service accepts them. Uploads run through a
 * blocking transport against a loopback server on a ManualExecutor, driven until idle before
 * results are checked.
 */
#include "async/ManualExecutor.h"
#include "async/TaskHandle.h"
#include "platform/linux/CrashReportSpool.h"
#include "support/BlockingHttpTransport.h"
#include "support/LoopbackHttpServer.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace zelmor {
namespace {

using testing::BlockingHttpTransport;
using testing::LoopbackHttpServer;

// Formats a name the way the spool does, with the fraction and process defaulting to 0 and 42, so
// tests can name a report by its seconds alone.
std::string nameOf(std::int64_t seconds, std::int64_t nanoseconds = 0, std::int64_t processId = 42)
{
    char name[128];
    CrashReportSpool::formatReportName(name, sizeof name, seconds, nanoseconds, processId);
    return name;
}

class CrashReportSpoolTest : public ::testing::Test {
protected:
    std::filesystem::path addReport(std::int64_t seconds, const std::string& text)
    {
        // prepare makes the spool folder before the file is written, and it is called again for
        // each report added.
        spool.prepare();
        const auto path = spool.folder() / nameOf(seconds);
        std::ofstream(path) << text;
        return path;
    }
    std::vector<std::string> reportNames() const
    {
        std::vector<std::string> names;
        for (const auto& path : spool.reports())
            names.push_back(path.filename().string());
        return names;
    }

    TemporaryFolder folder;
    CrashReportSpool spool{folder.path() / "state" / "zelmor-prayer" / "crashes"};
};

TEST_F(CrashReportSpoolTest, NamesSortByTheTimeOfTheCrash)
{
    EXPECT_EQ(nameOf(1'700'000'000, 5, 1234), "crash-001700000000-000000005-1234.txt");
    // Seconds and nanoseconds are zero-padded to fixed widths, so 999.999999999 also sorts before
    // 1000 as text.
    EXPECT_LT(nameOf(999, 999'999'999), nameOf(1000, 0));
    char small[12];
    // A 12-byte buffer holds a cut name of 11 characters plus its terminator, and 11 is what is
    // returned.
    EXPECT_EQ(CrashReportSpool::formatReportName(small, sizeof small, 1, 2, 3), 11u);
    EXPECT_EQ(std::string(small), "crash-00000");
}

TEST_F(CrashReportSpoolTest, TheFolderIsTheUsersAloneAndHoldsOnlyReports)
{
    spool.prepare();
    // owner_all is mode 0700: read, write and search for the owner alone.
    EXPECT_EQ(std::filesystem::status(spool.folder()).permissions(), std::filesystem::perms::owner_all);
    addReport(2, "b");
    addReport(1, "a");
    std::ofstream(spool.folder() / "notes.txt") << "not a report";
    // Reports come back in name order whatever order they were written in, and a file not named
    // like a report is left out.
    EXPECT_EQ(reportNames(), (std::vector<std::string>{nameOf(1), nameOf(2)}));
}

TEST_F(CrashReportSpoolTest, PruningKeepsTheNewestTen)
{
    // Eleven reports, with seconds 1 to 11. Pruning drops only the oldest, leaving 2 through 11.
    for (int seconds = 1; seconds <= 11; ++seconds)
        addReport(seconds, "report");
    spool.prune();
    const auto names = reportNames();
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names.front(), nameOf(2));
    EXPECT_EQ(names.back(), nameOf(11));
}

struct UploadCase {
    std::string name;
    int status;      // what the service answers; 0: nothing listens
    // Whether both reports should be gone after the upload.
    bool deleted;
};

class CrashReportUploadTest : public CrashReportSpoolTest, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(CrashReportUploadTest, SendsEachReportAndDeletesOnlyWhatWasAccepted)
{
    const auto& c = GetParam();
    addReport(1, "first crash\n");
    addReport(2, "second crash\n");
    LoopbackHttpServer server;
    server.script("POST", "/reports", {c.status, {}, "", "text/plain", false});
    std::string destination = server.baseUrl() + "/reports";
    std::unique_ptr<LoopbackHttpServer> gone;
    // For a refused connection, a second server is started only to learn an address and is then
    // destroyed, so nothing listens there.
    if (c.status == 0) {
        gone = std::make_unique<LoopbackHttpServer>();
        destination = gone->baseUrl() + "/reports";
        gone.reset();
    }

    ManualExecutor executor;
    const auto transport = std::make_shared<BlockingHttpTransport>();
    auto upload = spawn(executor, CrashReportSpool::upload(spool, transport, destination));
    executor.runUntilIdle();
    ASSERT_TRUE(upload.isDone());
    // Any error the upload raised would surface here. A failed delivery ends without one, as the
    // 500, 302 and refused cases show.
    upload.result();

    EXPECT_EQ(spool.reports().size(), c.deleted ? 0u : 2u);
    // The scripted server saw nothing in the refused case, so only the report count is checked.
    if (c.status == 0)
        return;
    const auto requests = server.requests();
    // Two reports give two requests, oldest first, each body being the report's text as written.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, "first crash\n");
    EXPECT_EQ(requests[1].body, "second crash\n");
    EXPECT_EQ(requests[0].header("content-type"), "text/plain; charset=utf-8");
}

// Both 2xx answers delete. A server error, a redirect and a refused connection keep every report.
INSTANTIATE_TEST_SUITE_P(Table, CrashReportUploadTest,
                         ::testing::Values(UploadCase{"Accepted", 200, true}, UploadCase{"Created", 201, true},
                                           UploadCase{"ServerError", 500, false},
                                           UploadCase{"Redirect", 302, false},
                                           UploadCase{"ConnectionRefused", 0, false}),
                         [](const auto& info) { return info.param.name; });

// A link named like a report (to a file outside the spool, to the process environment) is never
// followed; a file over the size cap is deleted unsent; one at the cap is sent.
TEST_F(CrashReportSpoolTest, UploadSendsOnlyRegularReportsUpToTheCapAndDeletesLargerOnes)
{
    const auto outside = folder.path() / "secret.txt";
    std::ofstream(outside) << "not for the server";
    spool.prepare();
    std::filesystem::create_symlink(outside, spool.folder() / nameOf(1));
    std::filesystem::create_symlink("/proc/self/environ", spool.folder() / nameOf(2));
    // One byte over largestReportBytes, this report is deleted without being sent. Report 4,
    // exactly at the cap, is sent.
    const auto large = addReport(3, std::string(CrashReportSpool::largestReportBytes + 1, 'x'));
    addReport(4, std::string(CrashReportSpool::largestReportBytes, 'y'));
    LoopbackHttpServer server;
    server.script("POST", "/reports", {500, {}, "", "text/plain", false});

    ManualExecutor executor;
    auto upload = spawn(executor, CrashReportSpool::upload(spool, std::make_shared<BlockingHttpTransport>(),
                                                           server.baseUrl() + "/reports"));
    executor.runUntilIdle();
    ASSERT_TRUE(upload.isDone());
    upload.result();

    const auto requests = server.requests();
    // Only report 4 reached the server, so neither link was read through.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, std::string(CrashReportSpool::largestReportBytes, 'y'));
    EXPECT_FALSE(std::filesystem::exists(large));
    // Report 4 stays because the server answered 500. The links named 1 and 2 are not listed.
    EXPECT_EQ(reportNames(), (std::vector<std::string>{nameOf(4)})) << "links are no reports";
    // The file behind the first link survives, so the spool did not follow it.
    EXPECT_TRUE(std::filesystem::exists(outside));
}

}  // namespace
}  // namespace zelmor
