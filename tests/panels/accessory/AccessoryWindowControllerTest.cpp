/*
 * Tests AccessoryWindowController, which opens one accessory window per Kind next to the last
 * recorded pointer position. accessoryWindowOrigin is checked first as a pure function over a
 * table of pointer positions. The fixture builds a refreshed notch model, a desktop account model
 * over a scripted link client, and a controller whose pointer source reads the fixture's pointer
 * field on each call, so tests can move it between requests. Scripted clients and the executor are
 * answered and run by hand, so tests step the executor until idle after an action before checking
 * its effects.
 */
#include "panels/accessory/views/AccessoryWindowController.h"
#include "panels/accessory/views/DesktopPairingQRCodeViewWidget.h"
#include "panels/accessory/views/ManualLocationViewWidget.h"

#include "AccessoryTestSupport.h"
#include "PendingCitySearch.h"

#include "link/AccountTestSupport.h"
#include "notch/NotchModelFixture.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <gmock/gmock.h>

namespace zelmor {
namespace {

using namespace accessorytest;
using namespace notchtest;
using testing::ElementsAre;
using Kind = AccessoryWindowController::Kind;

// One table row: a test name, the recorded pointer or none, and the origin expected for a 360 by
// 440 window.
struct OriginCase {
    const char* name;
    std::optional<ScreenPoint> pointer;
    ScreenPoint origin;
};

class WindowOrigin : public testing::TestWithParam<OriginCase> {};

TEST_P(WindowOrigin, NextToThePointerInsideTheVisibleArea)
{
    const Rect visible{0, 24, 1000, 776};  // below a top bar
    // Worked rows against this area, which ends at 1000 on the right and 24 + 776 = 800 at the
    // bottom. The origin is the pointer plus 45 across and minus 10 down, so (100, 200) gives
    // (145, 190). Past the right edge it is pulled to 1000 - 8 - 360 = 632, past the left to 0 +
    // 8, and past the bottom to 800 - 8 - 440 = 352, while a y of 0 - 10 = -10 stays. With no
    // pointer the window is centred: (1000 - 360) / 2 = 320 and 24 + (776 - 440) / 2 = 192.
    EXPECT_EQ(accessoryWindowOrigin({360, 440}, GetParam().pointer, visible), GetParam().origin);
}

// Each row's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowOrigin,
    testing::Values(
        OriginCase{"RightOfThePointer", ScreenPoint{100, 200}, {145, 190}},
        // 20 from the right edge: the window's right edge stays 8 inside it.
        OriginCase{"NearTheRightEdge", ScreenPoint{980, 200}, {1000 - 8 - 360, 190}},
        // Near the bottom: the window's bottom stays 8 above the area's bottom.
        OriginCase{"NearTheBottom", ScreenPoint{100, 790}, {145, 800 - 8 - 440}},
        OriginCase{"LeftOfTheArea", ScreenPoint{-200, 200}, {8, 190}},
        OriginCase{"TopIsNotClamped", ScreenPoint{100, 0}, {145, -10}},
        OriginCase{"NothingRecordedCentres", std::nullopt, {320, 24 + 168}}),
    [](const testing::TestParamInfo<OriginCase>& info) { return info.param.name; });

// Records the close events a window receives, in order, under its kind's name.
class CloseRecorder final : public QObject {
public:
    // Keeps a reference to closes, which must outlive the recorder.
    CloseRecorder(std::vector<std::string>& closes, std::string name) : closes_(closes), name_(std::move(name)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            closes_.push_back(name_);
        // Returning false lets the close go on to the window.
        return false;
    }

private:
    std::vector<std::string>& closes_;
    std::string name_;
};

class AccessoryWindowControllerTest : public NotchModelTest {
protected:
    // The controller is built with the account model; tests that need no account rebuild it with
    // nullptr.
    AccessoryWindowControllerTest()
    {
        makeRefreshedModel();
        desktopAccount = DesktopAccountViewModel::create({linkClient, settings, nullptr, [] { return std::nullopt; },
                                                          [](std::string) { return false; }, executor, executor,
                                                          defaults, accountAnalytics});
        controller = makeController(desktopAccount.get());
    }

    std::shared_ptr<AccessoryWindowController> makeController(DesktopAccountViewModel* account)
    {
        // The pointer lambda reads the field at each call, so a change to pointer affects the next
        // show request.
        return AccessoryWindowController::create({*model, settings, account, search, analytics, executor, executor,
                                                  measurer, [](const std::string&) {}, QImage(),
                                                  [this] { return pointer; }});
    }

    // The account model linked to `linked` by a status refresh.
    void linkAccount(const DesktopLinkedAccount& linked)
    {
        // The spawned refresh needs one executor run to issue its status request. The last pending
        // request is then answered and the executor run again to apply the reply; answering before
        // the first run would find no request.
        spawn(executor, desktopAccount->refreshStatus({.applyPreferences = false}));
        executor.runUntilIdle();
        linkClient->statuses.answerLast(test::linkedAnswer(linked));
        executor.runUntilIdle();
        ASSERT_TRUE(desktopAccount->isLinked());
    }
    // Releases the fixture's hold on the controller in the destructor body, before any member or
    // the base fixture is torn down.
    ~AccessoryWindowControllerTest() override { controller.reset(); }

    // The expected position of a window of this size on the primary screen's available geometry;
    // the double origin is truncated back to whole pixels.
    QPoint pointerOrigin(QSize size) const
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const ScreenPoint origin = accessoryWindowOrigin(
            {static_cast<double>(size.width()), static_cast<double>(size.height())}, pointer,
            {static_cast<double>(area.x()), static_cast<double>(area.y()), static_cast<double>(area.width()),
             static_cast<double>(area.height())});
        return {static_cast<int>(origin.x), static_cast<int>(origin.y)};
    }

    // A second pass handles events posted while the first one ran.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    PendingCitySearch search;
    CapturingLogSink fontLog;
    FontRegistry fonts{fontLog};
    QtTextMeasurer measurer{fonts};
    // Starts at (100, 100) as the recorded pointer; tests reassign it.
    ScreenPoint pointer{100, 100};
    // Scripted: status and pairing requests wait until the test answers them, and uploads are
    // recorded for checks.
    std::shared_ptr<test::ScriptedLinkClient> linkClient = std::make_shared<test::ScriptedLinkClient>();
    test::RecordingAnalyticsClient analyticsClient;
    Analytics accountAnalytics{analyticsClient, defaults, AppBuildIdentity{}, [] { return std::string("Desk"); },
                               [] { return std::string("Amina"); }};
    std::shared_ptr<DesktopAccountViewModel> desktopAccount;
    std::shared_ptr<AccessoryWindowController> controller;
};

TEST_F(AccessoryWindowControllerTest, OpensNextToThePointerWithTheKindsTitle)
{
    // Opening records the pointer as the last menu location and places the window by
    // accessoryWindowOrigin.
    controller->showLocationWindow();
    AccessoryWindow* window = controller->window(Kind::location);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Set Location");
    EXPECT_EQ(window->accessibleName(), "Set Location");
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(window->size(), QSize(360, 440));
    EXPECT_EQ(window->pos(), pointerOrigin(window->size()));
    EXPECT_EQ(controller->lastMenuLocation(), pointer);

    controller->showAboutWindow();
    EXPECT_EQ(controller->window(Kind::about)->width(), 340);
    EXPECT_GE(controller->window(Kind::about)->height(), 260) << "taller when the substitute font needs it";
    EXPECT_EQ(controller->window(Kind::about)->windowTitle(), "About Zelmor Prayer");
    controller->showAdjustmentsWindow();
    EXPECT_EQ(controller->window(Kind::adjustments)->width(), 360);
    EXPECT_EQ(controller->window(Kind::adjustments)->windowTitle(), "Time Adjustments");
}

TEST_F(AccessoryWindowControllerTest, ASecondRequestRaisesTheSameWindowAtItsPlace)
{
    controller->showLocationWindow();
    AccessoryWindow* first = controller->window(Kind::location);
    const QPoint place = first->pos();
    pointer = {400, 300};
    // A second request for an open window reuses it without moving it, yet still records the new
    // pointer.
    controller->showLocationWindow();
    EXPECT_EQ(controller->window(Kind::location), first);
    EXPECT_EQ(first->pos(), place);
    EXPECT_EQ(controller->lastMenuLocation(), pointer);
}

TEST_F(AccessoryWindowControllerTest, AfterClosingARequestBuildsFreshContent)
{
    controller->showLocationWindow();
    auto& content = static_cast<ManualLocationViewWidget&>(controller->window(Kind::location)->content());
    content.searchField().setText("Cai");
    // Closing hides the window, but the controller still returns it rather than nullptr.
    controller->window(Kind::location)->close();
    EXPECT_FALSE(controller->window(Kind::location)->isVisible());

    // Reopening after a close builds new content, so the text typed before is gone.
    controller->showLocationWindow();
    auto& fresh = static_cast<ManualLocationViewWidget&>(controller->window(Kind::location)->content());
    EXPECT_TRUE(controller->window(Kind::location)->isVisible());
    EXPECT_EQ(fresh.searchField().text(), "");
}

TEST_F(AccessoryWindowControllerTest, CloseAllWindowsInOrder)
{
    controller->closeAllWindows();  // nothing opened yet: nothing happens
    controller->showLocationWindow();
    controller->showAdjustmentsWindow();
    controller->showAboutWindow();
    std::vector<std::string> closes;
    // The recorders are declared after closes, so the vector they refer to outlives them.
    CloseRecorder about(closes, "about"), adjustments(closes, "adjustments"), location(closes, "location");
    // Filters go on only after opening, since window returns nullptr for a kind never shown.
    controller->window(Kind::about)->installEventFilter(&about);
    controller->window(Kind::adjustments)->installEventFilter(&adjustments);
    controller->window(Kind::location)->installEventFilter(&location);
    controller->closeAllWindows();
    // Opened as location, adjustments, about, the windows are closed as about, adjustments,
    // location.
    EXPECT_THAT(closes, ElementsAre("about", "adjustments", "location"));
    for (const Kind kind : {Kind::about, Kind::adjustments, Kind::location})
        EXPECT_FALSE(controller->window(kind)->isVisible());
    controller->closeAllWindows();  // closed windows are closed again without effect
    EXPECT_FALSE(controller->window(Kind::about)->isVisible());
}

TEST_F(AccessoryWindowControllerTest, AdjustmentsDoneClosesSyncsAndRefreshes)
{
    linkAccount(test::amina);
    controller->showAdjustmentsWindow();
    // Counted after opening, so only the requests caused by done are compared.
    const std::size_t requestsBefore = prayers.requests.size();
    auto& content = controller->window(Kind::adjustments)->content();
    // The done control is found in the canvas's drawing and clicked at its middle. The close is
    // immediate, while the upload and refresh wait for the executor.
    click(content, control(static_cast<AccessoryCanvas&>(content).drawing(), {"done"})->frame);
    EXPECT_FALSE(controller->window(Kind::adjustments)->isVisible());
    executor.runUntilIdle();
    EXPECT_EQ(linkClient->uploads.size(), 1u);  // the linked account is sent the new offsets
    EXPECT_GT(prayers.requests.size(), requestsBefore);
}

TEST_F(AccessoryWindowControllerTest, AdjustmentsDoneWithoutALinkStillRefreshes)
{
    // Rebuilt with no account model, so there is nothing to upload to.
    controller = makeController(nullptr);
    controller->showAdjustmentsWindow();
    const std::size_t requestsBefore = prayers.requests.size();
    auto& content = controller->window(Kind::adjustments)->content();
    click(content, control(static_cast<AccessoryCanvas&>(content).drawing(), {"done"})->frame);
    executor.runUntilIdle();
    EXPECT_TRUE(linkClient->uploads.empty());
    EXPECT_GT(prayers.requests.size(), requestsBefore);
}

TEST_F(AccessoryWindowControllerTest, AFailedPreconditionOpensNothingAndRecordsNoPointer)
{
    controller = makeController(nullptr);
    // Without an account both requests are refused; a refused request leaves no window and no
    // recorded pointer.
    controller->showDesktopPairingWindow();
    controller->showDebugWindow();
    EXPECT_EQ(controller->window(Kind::desktopPairing), nullptr);
    EXPECT_EQ(controller->window(Kind::debug), nullptr);
    EXPECT_EQ(controller->lastMenuLocation(), std::nullopt);

    // Rebuilt with the account model before it is linked.
    controller = makeController(desktopAccount.get());
    linkAccount(test::amina);  // linked, but neither an administrator nor at the staff domain
    controller->showDebugWindow();
    EXPECT_EQ(controller->window(Kind::debug), nullptr);
    EXPECT_EQ(controller->lastMenuLocation(), std::nullopt);
}

TEST_F(AccessoryWindowControllerTest, TheDeveloperWindowOpensForAnAdministrator)
{
    // This account is an administrator, so the developer window opens.
    linkAccount(test::bilal);
    controller->showDebugWindow();
    AccessoryWindow* window = controller->window(Kind::debug);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Debug");
    EXPECT_EQ(window->width(), 460);
}

TEST_F(AccessoryWindowControllerTest, ThePairingWindowStartsAPairingAndItsCloseCancelsIt)
{
    controller->showDesktopPairingWindow();
    AccessoryWindow* window = controller->window(Kind::desktopPairing);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Link Zelmor App");
    EXPECT_EQ(window->width(), 360);
    // Opening the pairing window issues a pairing request once the executor runs.
    executor.runUntilIdle();
    ASSERT_EQ(linkClient->pairings.size(), 1u);
    // The answer carries an identifier, a link and an expiry 300 after the executor's current
    // time.
    linkClient->pairings.answerLast({"pairing-1", "https://zelmor.invalid/pair/1", executor.now() + 300});
    executor.runUntilIdle();
    EXPECT_TRUE(desktopAccount->status->isPairing());

    auto& content = static_cast<DesktopPairingQRCodeViewWidget&>(window->content());
    // Done closes the window and cancels the pairing, so the status returns to signed out.
    click(content, control(content.drawing(), {"done"})->frame);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(desktopAccount->status.get(), DesktopAccountStatus::signedOut());
}

TEST_F(AccessoryWindowControllerTest, AChosenPlaceClosesTheCitySearch)
{
    location.autoPlace = PendingLocationProvider::Place{"Cairo", "EG", TimeZone::named("Africa/Cairo").value()};
    controller->showLocationWindow();
    auto& content = static_cast<ManualLocationViewWidget&>(controller->window(Kind::location)->content());
    content.searchField().setText("Cairo");
    // Moves the executor's clock on by 0.5 before the pending search is answered with one result.
    executor.advance(0.5);
    search.answer({{"id-cairo", "Cairo, Egypt", {30.0444, 31.2357}, "EG"}});
    executor.runUntilIdle();
    // Clicking the first row of the result list chooses it; the executor run then applies the
    // place.
    click(content.list(), content.list().drawing().controls.at(0).frame);
    executor.runUntilIdle();
    EXPECT_FALSE(controller->window(Kind::location)->isVisible());
    // The model takes the chosen result's display name.
    EXPECT_EQ(model->locationName.get(), "Cairo, Egypt");
}

TEST_F(AccessoryWindowControllerTest, FocusOnAnotherOfOurWindowsKeepsItOpenFocusOnNoneClosesIt)
{
    controller->showLocationWindow();
    settle();
    // Each shown window takes the focus.
    ASSERT_EQ(QGuiApplication::focusWindow(), controller->window(Kind::location)->windowHandle());
    controller->showAboutWindow();
    settle();
    ASSERT_EQ(QGuiApplication::focusWindow(), controller->window(Kind::about)->windowHandle());
    executor.runUntilIdle();
    // Focus passing from the location window to the about window closes neither.
    EXPECT_TRUE(controller->window(Kind::location)->isVisible());
    EXPECT_TRUE(controller->window(Kind::about)->isVisible());

    // Another application takes the focus: none of our windows has it any more.
    auto other = std::make_unique<QWidget>();
    other->show();
    other->activateWindow();
    settle();
    EXPECT_EQ(QGuiApplication::focusWindow(), other->windowHandle());
    // Destroying the other widget leaves no focus window at all.
    other.reset();  // its window goes, and with it the application's focus
    settle();
    ASSERT_EQ(QGuiApplication::focusWindow(), nullptr);
    // With no focus window, a deactivation closes the window that receives it.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(controller->window(Kind::about), &deactivate);
    executor.runUntilIdle();
    EXPECT_FALSE(controller->window(Kind::about)->isVisible());
}

}  // namespace
}  // namespace zelmor
