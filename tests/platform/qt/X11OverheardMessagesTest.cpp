// Client messages that other clients send to the root window about the application's windows, as
// the application hears them while it watches the root window's children (as the bar watch does):
// those meant for the window manager reach Qt no more, every other one still does. Qt logs each
// message it does not know as unhandled, so its log shows which ones reached it.
#include "platform/qt/X11Connection.h"
#include "platform/qt/X11OverheardMessages.h"
#include "support/ProcessEventsUntil.h"
#include "support/X11TestClients.h"

#include <QString>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zelmor {
namespace {

using testing::OtherClient;
using testing::processEventsUntil;

// What Qt logs while it exists, passed on to the handler it replaced.
class QtLog {
public:
    QtLog() { before_ = qInstallMessageHandler(&QtLog::record); }
    ~QtLog()
    {
        qInstallMessageHandler(before_);
        lines_.clear();
    }
    QtLog(const QtLog&) = delete;
    QtLog& operator=(const QtLog&) = delete;

    bool mentions(const QString& text) const
    {
        for (const QString& line : lines_)
            if (line.contains(text))
                return true;
        return false;
    }
    const std::vector<QString>& lines() const { return lines_; }

private:
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        lines_.push_back(QString::fromUtf8(context.category) + ": " + message);
        if (before_)
            before_(type, context, message);
    }

    static inline QtMessageHandler before_ = nullptr;
    static inline std::vector<QString> lines_;
};

struct Message {
    const char* kind;
    std::array<std::uint32_t, 5> data;
};

// A message Qt knows nothing of: its line shows that what was sent before it has been read.
constexpr Message news{"_ZELMOR_PRAYER_TEST_NEWS", {}};

class X11OverheardMessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_.resize(120, 80);
        window_.show();
        ASSERT_TRUE(processEventsUntil([&] { return window_.windowHandle() && window_.windowHandle()->isExposed(); }));
        // The root window's children watched over Qt's connection, its own events kept.
        xcb_connection_t* connection = applicationX11Connection();
        const xcb_window_t root = applicationX11RootScreen()->root;
        const X11Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root), nullptr));
        ASSERT_TRUE(attributes);
        rootEventsBefore_ = attributes->your_event_mask;
        const std::uint32_t watched = rootEventsBefore_ | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &watched);
        xcb_flush(connection);
    }

    void TearDown() override
    {
        xcb_connection_t* connection = applicationX11Connection();
        xcb_change_window_attributes(connection, applicationX11RootScreen()->root, XCB_CW_EVENT_MASK,
                                     &rootEventsBefore_);
        xcb_flush(connection);
    }

    xcb_window_t window() { return xcb_window_t(window_.winId()); }

    // Sent as the EWMH has it: to the root window, for whoever redirects or watches its children.
    void sendToRoot(const Message& message, xcb_window_t about)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = about;
        event.type = other_.atom(message.kind);
        for (std::size_t i = 0; i < message.data.size(); ++i)
            event.data.data32[i] = message.data[i];
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other_.connection())).data->root;
        xcb_send_event(other_.connection(), 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(other_.connection());
    }

    // Sends the news after what was sent, and waits for Qt's line about it.
    bool newsLogged(const QtLog& log)
    {
        sendToRoot(news, window());
        return processEventsUntil([&] { return log.mentions(news.kind); });
    }

    QWidget window_;
    OtherClient other_;
    std::uint32_t rootEventsBefore_ = 0;
};

// What openbox sent about the popover as it mapped it, and what Qt sends for a window the user
// drags, which came back to the application under KWin.
constexpr Message openboxStateNews{"_KDE_WM_CHANGE_STATE", {1, 1, 0, 0, 0}};
constexpr Message dragRequest{"_NET_WM_MOVERESIZE", {501, 276, 8, 1, 0}};

TEST_F(X11OverheardMessagesTest, WithoutItQtLogsTheRequestsItOverhears)
{
    QtLog log;
    sendToRoot(openboxStateNews, window());
    sendToRoot(dragRequest, window());
    ASSERT_TRUE(newsLogged(log));
    EXPECT_TRUE(log.mentions(openboxStateNews.kind));
    EXPECT_TRUE(log.mentions(dragRequest.kind));
}

TEST_F(X11OverheardMessagesTest, RequestsForTheWindowManagerAboutOurWindowsReachQtNoMore)
{
    const auto overheard = X11OverheardMessages::create();
    ASSERT_TRUE(overheard);
    const Message requests[] = {
        openboxStateNews,
        dragRequest,
        {"_NET_MOVERESIZE_WINDOW", {0x300, 10, 20, 0, 0}},
        {"_NET_RESTACK_WINDOW", {2, 0, 0, 0, 0}},
        {"_NET_CLOSE_WINDOW", {0, 2, 0, 0, 0}},
        {"_NET_WM_DESKTOP", {1, 2, 0, 0, 0}},
        {"_NET_REQUEST_FRAME_EXTENTS", {}},
        {"_NET_WM_FULLSCREEN_MONITORS", {0, 0, 0, 0, 1}},
    };
    QtLog log;
    for (const Message& request : requests)
        sendToRoot(request, window());
    // The news still reaches Qt, and Qt still warns of it.
    ASSERT_TRUE(newsLogged(log));
    for (const Message& request : requests)
        EXPECT_FALSE(log.mentions(request.kind)) << request.kind;
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(X11OverheardMessagesTest, GoneItLeavesQtAsItWas)
{
    X11OverheardMessages::create().reset();
    QtLog log;
    sendToRoot(dragRequest, window());
    ASSERT_TRUE(newsLogged(log));
    EXPECT_TRUE(log.mentions(dragRequest.kind));
}

}  // namespace
}  // namespace zelmor
