/*
 * Drives FeedUpdater against a loopback HTTP server and runs its work on a ManualExecutor, so each
 * test decides when queued tasks and delayed answers run. The delegate's callbacks and the user
 * driver's windows both write into driver->events, so one list shows their combined order. The
 * session table checks that order for probes and user checks across found, absent and failed
 * feeds. Further tests cover the request's Accept header, a user check taking over from a running
 * probe, checks ignored while a window is open, a page that fails to open, destruction with a
 * window open, and the feed address taken from the environment.
 */
#include "async/ManualExecutor.h"
#include "platform/updates/FeedUpdater.h"
#include "support/BlockingHttpTransport.h"
#include "support/LoopbackHttpServer.h"
#include "support/RecordingUpdateUserDriver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelmor {
namespace {

using testing::BlockingHttpTransport;
using testing::LoopbackHttpServer;
using testing::RecordingUpdateUserDriver;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Choice = UpdateUserDriver::UpdateChoice;

// Build 28 is newer than the updater's own build, "27", which makeUpdater passes in.
constexpr const char* newerFeed =
    R"({"version": "28", "displayVersion": "1.5", "downloadUrl": "https://example.org/get"})";

// Writes every callback into the same journal as the windows, so their order shows.
class RecordingDelegate final : public UpdaterDelegate {
public:
    explicit RecordingDelegate(std::vector<std::string>& journal) : journal_(journal) {}

    // When refused, error is filled so the updater can report why. The table shows this arriving
    // at didAbortWithError as "abort: not yet".
    bool mayPerformUpdateCheck(UpdateCheckKind kind, std::exception_ptr& error) override
    {
        journal_.push_back(kind == UpdateCheckKind::userInitiated ? "may check user" : "may check probe");
        if (!allow)
            error = std::make_exception_ptr(std::runtime_error("not yet"));
        return allow;
    }
    void didFindValidUpdate(const UpdateItem& item) override { journal_.push_back("found " + item.version); }
    void didNotFindUpdate() override { journal_.push_back("not found"); }
    void willInstallUpdate(const UpdateItem& item) override { journal_.push_back("install " + item.version); }
    // An UpdaterError carries a numeric code, so it is journaled as "abort <code>: <message>". Any
    // other std::exception gives "abort: <message>".
    void didAbortWithError(std::exception_ptr error) override
    {
        try {
            std::rethrow_exception(error);
        } catch (const UpdaterError& e) {
            journal_.push_back("abort " + std::to_string(e.code) + ": " + e.what());
        } catch (const std::exception& e) {
            journal_.push_back(std::string("abort: ") + e.what());
        }
    }
    void willHandleShowingUpdate(bool handleShowingUpdate, const UpdateItem& item) override
    {
        // When handleShowingUpdate is false, " elsewhere" is added after the version.
        journal_.push_back("will show update " + item.version + (handleShowingUpdate ? "" : " elsewhere"));
    }
    void willShowModalAlert() override { journal_.push_back("will show alert"); }
    void willFinishUpdateSession() override { journal_.push_back("finish"); }

    // Read by mayPerformUpdateCheck at each check, so a test sets it before starting one.
    bool allow = true;

private:
    // A reference into the driver's event list, which must outlive this delegate.
    std::vector<std::string>& journal_;
};

class FeedUpdaterTest : public ::testing::Test {
protected:
    std::shared_ptr<FeedUpdater> makeUpdater(double latencySeconds = 0)
    {
        // latencySeconds is given to the transport, and the cancellation test uses
        // executor.advance to move past it. The updater is told that it runs build "27".
        return std::make_shared<FeedUpdater>(std::make_shared<BlockingHttpTransport>(latencySeconds), executor,
                                             feedUrl, "27", delegate, driver);
    }
    // A user's check that finds the newer version and shows it in a window left open.
    std::shared_ptr<FeedUpdater> showUpdateWindowHeldOpen()
    {
        serveFeed(200, newerFeed);
        // holdWindows keeps the update window open after the executor runs dry, so the session
        // stays in progress.
        driver->holdWindows = true;
        auto updater = makeUpdater();
        updater->checkForUpdates();
        executor.runUntilIdle();
        return updater;
    }
    void serveFeed(int status, std::string body)
    {
        // Each call scripts the server's answer to GET /feed.json with the given status and body,
        // sent as application/json.
        server.script("GET", "/feed.json", {status, {}, std::move(body), "application/json", false});
    }

    // Members are built in declaration order. feedUrl needs server, and delegate takes a reference
    // to driver->events, so driver must come before it.
    ManualExecutor executor;
    LoopbackHttpServer server;
    std::string feedUrl = server.baseUrl() + "/feed.json";
    std::shared_ptr<RecordingUpdateUserDriver> driver = std::make_shared<RecordingUpdateUserDriver>();
    RecordingDelegate delegate{driver->events};
};

// How the feed answers.
struct Feed {
    int status = 200;
    std::string body;
    // When set, the test points the updater at an address where nothing listens, and status and
    // body go unused.
    bool unreachable = false;
};

struct SessionCase {
    std::string name;
    Feed feed;
    // allowed is the delegate's answer to mayPerformUpdateCheck, choice is the driver's answer in
    // the update window, and journal is the full list of events expected.
    bool allowed;
    UpdateCheckKind kind;
    Choice choice;
    std::vector<std::string> journal;
};

// Lets gtest print a case by its name alone.
void PrintTo(const SessionCase& c, std::ostream* out)
{
    *out << c.name;
}

class FeedUpdaterSessionTest : public FeedUpdaterTest, public ::testing::WithParamInterface<SessionCase> {};

TEST_P(FeedUpdaterSessionTest, CallsBackInOrderAndEndsEveryUserCheckOnce)
{
    const auto& c = GetParam();
    if (c.feed.unreachable) {
        // The server is created and destroyed inside this block, so nothing listens on its port
        // and the request is refused.
        auto closed = std::make_unique<LoopbackHttpServer>();
        feedUrl = closed->baseUrl() + "/feed.json";  // nothing listens there once it is gone
    } else {
        serveFeed(c.feed.status, c.feed.body);
    }
    delegate.allow = c.allowed;
    driver->choice = c.choice;
    auto updater = makeUpdater();

    if (c.kind == UpdateCheckKind::userInitiated)
        updater->checkForUpdates();
    else
        updater->checkForUpdateInformation();
    // The session is already in progress when the check call returns, before the executor has run
    // anything.
    EXPECT_TRUE(updater->sessionInProgress());
    executor.runUntilIdle();

    // Comparing the whole journal also shows that each user session ends with exactly one
    // "finish", and each probe with none.
    EXPECT_THAT(driver->events, ElementsAreArray(c.journal));
    EXPECT_FALSE(updater->sessionInProgress());
}

// In these messages every feed failure carries code 1002, whatever went wrong.
const std::string unreachable = "abort 1002: The update feed could not be reached: connection refused.";
const std::string status500 = "abort 1002: The update feed answered with HTTP status 500.";
const std::string notJson = "abort 1002: The update feed is not usable: it is not JSON.";
const std::string badUrl = "abort 1002: The update feed is not usable: \"downloadUrl\" is not an http or https URL.";

// Turns an abort line into the error window's line by dropping everything up to the first ": ".
// For example, "abort 1002: The update feed answered with HTTP status 500." becomes "error: The
// update feed answered with HTTP status 500."
std::string errorWindow(const std::string& abort)
{
    return "error: " + abort.substr(abort.find(": ") + 2);
}

constexpr auto user = UpdateCheckKind::userInitiated;
constexpr auto probe = UpdateCheckKind::informationOnly;
const Feed found{200, newerFeed};
// Build 27 equals the updater's own, so nothing is found.
const Feed sameBuild{200, R"({"version": "27", "downloadUrl": "https://example.org/get"})"};
// Build 3 counts as older than 27 even though it sorts after it as text, so versions are compared
// as numbers.
const Feed olderBuild{200, R"({"version": "3", "downloadUrl": "https://example.org/get"})"};
// The body would name a newer build, yet status 500 turns the answer into an error.
const Feed serverError{500, R"({"version": "28"})"};
const Feed garbage{200, "<html>"};
// The build is newer and only the address is wrong, so this case shows that the address check
// refuses the whole feed.
const Feed scriptUrl{200, R"json({"version": "28", "downloadUrl": "javascript:alert(1)"})json"};
const Feed nobody{0, "", true};

// In this table probes open no windows and end without "finish". A refused user check aborts and
// finishes without an alert, and failed user checks show an alert with the error text.
// UserScriptUrl chooses download, yet the error comes before any window could offer it.
INSTANTIATE_TEST_SUITE_P(
    Table, FeedUpdaterSessionTest,
    ::testing::Values(
        SessionCase{"ProbeFinds", found, true, probe, Choice::later, {"may check probe", "found 28"}},
        SessionCase{"ProbeSameBuild", sameBuild, true, probe, Choice::later, {"may check probe", "not found"}},
        SessionCase{"ProbeOlderBuild", olderBuild, true, probe, Choice::later, {"may check probe", "not found"}},
        SessionCase{"ProbeServerError", serverError, true, probe, Choice::later, {"may check probe", status500}},
        SessionCase{"ProbeRefused", found, false, probe, Choice::later, {"may check probe", "abort: not yet"}},
        SessionCase{"UserDownloads", found, true, user, Choice::download,
                    {"may check user", "found 28", "will show update 28", "update found 28 (1.5)", "install 28",
                     "open https://example.org/get", "finish"}},
        SessionCase{"UserLater", found, true, user, Choice::later,
                    {"may check user", "found 28", "will show update 28", "update found 28 (1.5)", "finish"}},
        SessionCase{"UserUpToDate", sameBuild, true, user, Choice::later,
                    {"may check user", "not found", "will show alert", "up to date", "finish"}},
        SessionCase{"UserRefused", found, false, user, Choice::later, {"may check user", "abort: not yet", "finish"}},
        SessionCase{"UserServerError", serverError, true, user, Choice::later,
                    {"may check user", status500, "will show alert", errorWindow(status500), "finish"}},
        SessionCase{"UserNotJson", garbage, true, user, Choice::later,
                    {"may check user", notJson, "will show alert", errorWindow(notJson), "finish"}},
        SessionCase{"UserScriptUrl", scriptUrl, true, user, Choice::download,
                    {"may check user", badUrl, "will show alert", errorWindow(badUrl), "finish"}},
        SessionCase{"UserUnreachable", nobody, true, user, Choice::later,
                    {"may check user", unreachable, "will show alert", errorWindow(unreachable), "finish"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(FeedUpdaterTest, AsksForTheFeedAsJson)
{
    serveFeed(200, newerFeed);
    auto updater = makeUpdater();
    updater->checkForUpdateInformation();
    executor.runUntilIdle();

    // A probe makes exactly one request, and it asks for JSON in its Accept header.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/feed.json");
    EXPECT_EQ(requests[0].header("accept"), "application/json");
}

TEST_F(FeedUpdaterTest, AUserCheckCancelsARunningProbeWhichThenStaysSilent)
{
    serveFeed(200, newerFeed);
    // A 5-second transport delay keeps the probe's answer in flight when the user check starts.
    auto updater = makeUpdater(5);
    updater->checkForUpdateInformation();
    executor.runUntilIdle();  // the probe's answer is on its way
    updater->checkForUpdates();
    // Advancing 10 seconds lets both answers arrive. Only the user check's result is journaled,
    // and only once, though the server saw both requests.
    executor.advance(10);

    EXPECT_THAT(driver->events, ElementsAre("may check probe", "may check user", "found 28", "will show update 28",
                                            "update found 28 (1.5)", "finish"));
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(FeedUpdaterTest, WhileTheWindowIsOpenFurtherChecksDoNothing)
{
    auto updater = showUpdateWindowHeldOpen();
    ASSERT_TRUE(driver->windowOpen());

    // Neither kind of check sends a new request while the window is open.
    updater->checkForUpdateInformation();
    updater->checkForUpdates();
    executor.runUntilIdle();
    EXPECT_TRUE(updater->sessionInProgress());
    EXPECT_EQ(server.requests().size(), 1u);

    // Closing the window lets the held session end with "finish".
    driver->closeWindow();
    executor.runUntilIdle();
    EXPECT_EQ(driver->events.back(), "finish");
    EXPECT_FALSE(updater->sessionInProgress());
}

TEST_F(FeedUpdaterTest, ADownloadPageThatCannotOpenIsReportedAndShown)
{
    serveFeed(200, newerFeed);
    driver->choice = Choice::download;
    // The driver reports that pages cannot be opened, so the failure follows the "open" attempt.
    driver->canOpenPages = false;
    auto updater = makeUpdater();
    updater->checkForUpdates();
    executor.runUntilIdle();

    // The failure gets code 4005 and, being in a user session, is shown in an alert before the
    // session finishes.
    const std::string failure = "The download page could not be opened: https://example.org/get";
    EXPECT_THAT(driver->events,
                ElementsAre("may check user", "found 28", "will show update 28", "update found 28 (1.5)", "install 28",
                            "open https://example.org/get", "abort 4005: " + failure, "will show alert",
                            "error: " + failure, "finish"));
}

TEST_F(FeedUpdaterTest, AnUpdaterDestroyedWhileItsWindowIsOpenClosesItWithoutCallbacks)
{
    auto updater = showUpdateWindowHeldOpen();
    ASSERT_TRUE(driver->windowOpen());

    // Drops the test's reference while the window is open. The last event must then be the
    // driver's note of a cancelled window, so no delegate callback comes after it.
    updater.reset();
    executor.runUntilIdle();
    EXPECT_FALSE(driver->windowOpen());
    EXPECT_EQ(driver->events.back(), "window closed by cancellation");
}

struct FeedUrlCase {
    std::optional<std::string> environment;
    bool overrides;
};

class FeedUrlTest : public ::testing::TestWithParam<FeedUrlCase> {};

TEST_P(FeedUrlTest, TheEnvironmentOverridesOnlyWithAWebAddress)
{
    const auto& c = GetParam();
    const std::string builtIn = FeedUpdater::feedUrl(std::nullopt);
    // With no environment value the built-in address is used, and it lies under .invalid, a domain
    // reserved never to resolve.
    EXPECT_NE(builtIn.find(".invalid/"), std::string::npos) << builtIn;
    // A value overrides only when it is an http or https address. The table shows empty text, a
    // non-address and a file address all keeping the built-in one.
    EXPECT_EQ(FeedUpdater::feedUrl(c.environment), c.overrides ? *c.environment : builtIn);
}

INSTANTIATE_TEST_SUITE_P(Table, FeedUrlTest,
                         ::testing::Values(FeedUrlCase{std::nullopt, false}, FeedUrlCase{"", false},
                                           FeedUrlCase{"not a url", false}, FeedUrlCase{"file:///tmp/feed.json", false},
                                           FeedUrlCase{"http://127.0.0.1:8080/feed.json", true},
                                           FeedUrlCase{"https://updates.example.org/zelmor.json", true}));

}  // namespace
}  // namespace zelmor
