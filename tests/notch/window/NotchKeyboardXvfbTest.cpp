// The notch window's keyboard on a real X server (Xvfb): where it goes back on a press elsewhere, and
// what becomes of the keys that followed the pointer onto a field as the window closes or stops
// taking the keyboard.
#include "notch/window/NotchWindow.h"
#include "platform/qt/QtExecutor.h"
#include "platform/qt/X11PointerMonitor.h"
#include "support/ProcessEventsUntil.h"
#include "support/X11TestClients.h"

#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace zelmor;

namespace {

using zelmor::testing::DockPlacingWindowManager;
using zelmor::testing::ForeignWindow;
using zelmor::testing::OtherClient;
using zelmor::testing::processEventsUntil;

constexpr Rect panel{452, 4, 375, 352};

// Counts the times a widget hides.
class Hides final : public QObject {
public:
    explicit Hides(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            ++count;
        return false;
    }
};

// The notch window alone, showing a field where onboarding's e-mail field is, and the user's hands.
class NotchKeyboardXvfbTest : public ::testing::Test {
protected:
    // Shows the window taking the keyboard with its field asking to be typed in; under XWayland
    // where `xwayland` (read as the window is made).
    void showAskingForTyping(bool xwayland)
    {
        if (xwayland)
            qputenv("XDG_SESSION_TYPE", "wayland");
        window = std::make_unique<NotchWindow>(executor, panel, NotchGeometry{{540, 4, 200, 32}, false},
                                               [this](const NotchGeometry&) {
                                                   auto content = std::make_unique<QWidget>();
                                                   field = new QLineEdit(content.get());
                                                   field->setGeometry(40, 80, 200, 30);
                                                   return content;
                                               });
        qunsetenv("XDG_SESSION_TYPE");
        window->setActiveArea(panel);
        window->setIgnoresMouseEvents(false);
        window->setAcceptsKeyboardInput(true);
        window->setAsksForTyping(true);
        window->showInFront();
        ASSERT_TRUE(processEventsUntil([&] { return window->widget().windowHandle()->isExposed(); }));
    }
    xcb_window_t panelWindow() const { return xcb_window_t(window->widget().winId()); }
    QPoint fieldCentre() const { return field->mapToGlobal(QPoint(100, 15)); }

    QtExecutor executor;
    OtherClient hands;
    std::unique_ptr<NotchWindow> window;
    QLineEdit* field = nullptr;  // owned by the window's content
};

// i3 counts the window the user typed in as focused, never having seen ours take the keyboard: a
// click there changes nothing, so the window gives the keyboard back itself, to the window the
// window manager counts as focused where it says, and a window that the window manager focuses on
// that click, at its time, keeps it.
TEST_F(NotchKeyboardXvfbTest, APressElsewhereGivesTheKeyboardBackAndAClickOnTheFieldTakesItAgain)
{
    const auto pointer = X11PointerMonitor::create(executor);
    ASSERT_TRUE(pointer) << "XInput 2.2 on the X server";
    int presses = 0;
    const Subscription watch = pointer->observePresses([&] { ++presses; });
    ForeignWindow typedIn;
    typedIn.takeKeyboard();
    ASSERT_TRUE(processEventsUntil([&] { return typedIn.hasKeyboard(); }));
    showAskingForTyping(false);
    ASSERT_TRUE(processEventsUntil([&] { return hands.inputFocus() == panelWindow(); })) << "taken for the field";

    hands.click({100, 650});
    ASSERT_TRUE(processEventsUntil([&] { return presses == 1; }));
    window->pressedElsewhere(pointer->lastPressTime());
    EXPECT_TRUE(processEventsUntil([&] { return typedIn.hasKeyboard(); })) << "back where the user clicked";

    hands.click(fieldCentre());
    EXPECT_TRUE(processEventsUntil([&] { return hands.inputFocus() == panelWindow() && field->hasFocus(); }));
    hands.type(0x61);  // a
    EXPECT_TRUE(processEventsUntil([&] { return field->text() == "a"; }));

    ForeignWindow clicked;
    hands.click({100, 650});
    ASSERT_TRUE(processEventsUntil([&] { return presses == 3; }));
    window->pressedElsewhere(pointer->lastPressTime());
    clicked.focus(clicked.window(), pointer->lastPressTime());  // the window manager, after us
    EXPECT_TRUE(processEventsUntil([&] { return clicked.hasKeyboard(); }));

    // The window manager focused the window the pointer entered with an older time than ours, was
    // refused, and counts that window as focused: it gets the keyboard.
    hands.click(fieldCentre());
    ASSERT_TRUE(processEventsUntil([&] { return presses == 4 && hands.inputFocus() == panelWindow(); }));
    const xcb_window_t active = typedIn.window();
    xcb_change_property(hands.connection(), XCB_PROP_MODE_REPLACE, hands.rootWindow(),
                        hands.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &active);
    hands.click({100, 650});
    ASSERT_TRUE(processEventsUntil([&] { return presses == 5; }));
    window->pressedElsewhere(pointer->lastPressTime());
    EXPECT_TRUE(processEventsUntil([&] { return typedIn.hasKeyboard(); }));
}

// Under XWayland where the window bypasses the compositor, a press on the field has the keys follow
// the pointer, and sway hands its keyboard back only as the window unmaps: that happens once, as the
// window stops taking the keyboard or closes, not again when the pointer leaves later.
class NotchKeyboardTypedInXvfbTest : public NotchKeyboardXvfbTest {
protected:
    void typeInTheField()
    {
        typedIn.takeKeyboard();
        showAskingForTyping(true);
        // Made anew to bypass the window manager a turn after the placement that decided it: until
        // then the managed window shows.
        ASSERT_TRUE(processEventsUntil([&] {
            const QWindow* shown = window->widget().windowHandle();
            return window->bypassesWindowManager() && shown->flags().testFlag(Qt::X11BypassWindowManagerHint)
                && shown->isExposed();
        }));
        hands.moveTo(fieldCentre());
        hands.click(fieldCentre());
        ASSERT_TRUE(processEventsUntil([&] { return hands.inputFocus() == XCB_INPUT_FOCUS_POINTER_ROOT; }));
        hides = std::make_unique<Hides>(window->widget());
    }
    void leave()
    {
        hands.moveTo({100, 650});
        ASSERT_TRUE(processEventsUntil([&] { return !window->widget().underMouse(); }));
        bool settled = false;  // the leave's later turn has run
        QTimer::singleShot(0, [&] { settled = true; });
        ASSERT_TRUE(processEventsUntil([&] { return settled; }));
    }

    ForeignWindow typedIn;  // mapped before the window manager comes
    DockPlacingWindowManager manager;
    std::unique_ptr<Hides> hides;
};

TEST_F(NotchKeyboardTypedInXvfbTest, TurningTheKeyboardOffHandsItBackAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(typeInTheField());
    window->setAcceptsKeyboardInput(false);
    EXPECT_EQ(hides->count, 1) << "shown anew at once";
    EXPECT_TRUE(processEventsUntil([&] { return typedIn.hasKeyboard(); }));
    leave();
    EXPECT_EQ(hides->count, 1);
}

TEST_F(NotchKeyboardTypedInXvfbTest, AClosedWindowShownAgainIsNotShownAnewAsThePointerLeaves)
{
    ASSERT_NO_FATAL_FAILURE(typeInTheField());
    window->close();
    EXPECT_TRUE(processEventsUntil([&] { return typedIn.hasKeyboard(); }));
    window->showInFront();
    ASSERT_TRUE(processEventsUntil([&] { return window->widget().windowHandle()->isExposed(); }));
    hands.moveTo(fieldCentre());
    ASSERT_TRUE(processEventsUntil([&] { return window->widget().underMouse(); }));
    leave();
    EXPECT_EQ(hides->count, 1) << "the close alone";
}

}  // namespace
