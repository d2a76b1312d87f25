// The transient parents our dialogs and menus name, as a window manager reads them, on a private
// Xvfb: a window of ours the window manager manages and that shows, or none.
#include "platform/qt/TransientParents.h"
#include "platform/qt/X11WindowTypes.h"

#include "support/ProcessEventsUntil.h"
#include "support/X11TestClients.h"

#include <QMenu>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

namespace zelmor {
namespace {

using testing::OtherClient;
using testing::processEventsUntil;

class TransientParentsTest : public ::testing::Test {
protected:
    TransientParentsTest()
    {
        dock.winId();
        setX11WindowTypes(*dock.windowHandle(), X11WindowType::dock);  // as the notch window takes it
        dock.setAttribute(Qt::WA_X11NetWmWindowTypeDock);
        dock.setGeometry(452, 4, 375, 352);
        bypassing.setGeometry(452, 4, 375, 352);
    }

    // Shows the window and reads what it names once the server has it.
    std::vector<std::uint32_t> shownParent(QWidget& window)
    {
        window.show();
        EXPECT_TRUE(processEventsUntil([&] { return window.windowHandle()->isExposed(); }));
        return reader.property(xcb_window_t(window.winId()), XCB_ATOM_WM_TRANSIENT_FOR);
    }
    std::vector<std::uint32_t> named(const QWidget& window) const
    {
        return {std::uint32_t(window.winId())};
    }

    const TransientParents transientParents;
    const OtherClient reader;
    QWidget dock{nullptr, Qt::Window | Qt::FramelessWindowHint};
    QWidget bypassing{nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint};
    QWidget dialog{nullptr, Qt::Dialog};
};

// Qt names its group leader, a window never shown, for a dialog without a parent: marco logs it as
// invalid at each show.
TEST_F(TransientParentsTest, ADialogIsTransientForOurShownDockElseForNoneAndStaysADialog)
{
    dialog.winId();
    EXPECT_EQ(shownParent(dialog), std::vector<std::uint32_t>{}) << "nothing of ours shows";
    EXPECT_EQ(reader.property(xcb_window_t(dialog.winId()), reader.atom("_NET_WM_WINDOW_TYPE")).front(),
              reader.atom("_NET_WM_WINDOW_TYPE_DIALOG"));
    dialog.hide();

    shownParent(dock);
    EXPECT_EQ(shownParent(dialog), named(dock)) << "shown again while the dock shows";
    dialog.hide();
    dock.hide();
    EXPECT_EQ(shownParent(dialog), std::vector<std::uint32_t>{}) << "the dock gone";
}

// A window that bypasses the window manager is no parent to it (muffin logs it).
TEST_F(TransientParentsTest, ADialogNamingAWindowThatBypassesTheWindowManagerIsTransientForNone)
{
    shownParent(bypassing);
    dialog.winId();
    dialog.windowHandle()->setTransientParent(bypassing.windowHandle());
    EXPECT_EQ(shownParent(dialog), std::vector<std::uint32_t>{});
}

TEST_F(TransientParentsTest, ASubmenuIsTransientForTheWindowItsMenuOpenedFrom)
{
    shownParent(dock);
    QMenu menu(&dock);
    QMenu* submenu = menu.addMenu("Location");
    submenu->addAction("Change Location…");
    menu.popup(QPoint(760, 90));
    ASSERT_TRUE(processEventsUntil([&] { return menu.windowHandle() && menu.windowHandle()->isExposed(); }));
    EXPECT_EQ(reader.property(xcb_window_t(menu.winId()), XCB_ATOM_WM_TRANSIENT_FOR), named(dock));
    submenu->popup(QPoint(940, 90));
    ASSERT_TRUE(processEventsUntil([&] { return submenu->windowHandle() && submenu->windowHandle()->isExposed(); }));
    EXPECT_EQ(reader.property(xcb_window_t(submenu->winId()), XCB_ATOM_WM_TRANSIENT_FOR), named(dock))
        << "not its menu, which bypasses the window manager";
}

}  // namespace
}  // namespace zelmor
