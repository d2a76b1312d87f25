// Our StatusNotifierItem as a tray host sees it, on a private bus with a fake watcher. The item is
// served by this thread, so the host's calls here wait in the event loop, never blocked.
#include "FakeStatusNotifierWatcher.h"
#include "platform/qt/QtStatusItem.h"
#include "platform/qt/StatusNotifierItem.h"
#include "support/PrivateDBusDaemon.h"
#include "support/ProcessEventsUntil.h"

#include <QCursor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace zelmor {
namespace {

using e2e::FakeStatusNotifierWatcher;
using testing::processEventsUntil;

// The path the host calls the item at, and the one the watcher is expected to record with the
// item's service.
const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");

class StatusNotifierItemTest : public ::testing::Test {
protected:
    // Two named connections give the item and the host separate names, so the host's calls cross
    // the private bus. Qt's connectToBus returns an existing connection for a name already in use,
    // hence the disconnects by name in the destructor.
    StatusNotifierItemTest()
        : itemBus(QDBusConnection::connectToBus(address(), QStringLiteral("status-notifier-item-test-item"))),
          hostBus(QDBusConnection::connectToBus(address(), QStringLiteral("status-notifier-item-test-host")))
    {
    }
    // Without these, the next case's connectToBus would hand back the connections to this case's
    // daemon, which is gone by then.
    ~StatusNotifierItemTest() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("status-notifier-item-test-item"));
        QDBusConnection::disconnectFromBus(QStringLiteral("status-notifier-item-test-host"));
    }
    void SetUp() override { ASSERT_TRUE(bus.isRunning()); }

    QString address() const { return QString::fromStdString(bus.address()); }

    // A host's call to the item, answered once this thread's event loop has served it.
    QDBusMessage call(const StatusNotifierItem& item, const QString& interface, const QString& member,
                      const QVariantList& arguments)
    {
        // item.service() is the name the item holds on itemBus.
        auto message = QDBusMessage::createMethodCall(item.service(), itemPath, interface, member);
        message.setArguments(arguments);
        QDBusPendingCall pending = hostBus.asyncCall(message);
        // The call finishes only once processEventsUntil lets itemBus read the call and answer it.
        EXPECT_TRUE(processEventsUntil([&] { return pending.isFinished(); }));
        return pending.reply();
    }

    QDBusArgument property(const StatusNotifierItem& item, const QString& name)
    {
        const QDBusMessage reply =
            call(item, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {itemInterface, name});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // Properties.Get answers with a variant. Unwrapping it gives the property's QDBusArgument,
        // whose signature each case checks before reading.
        return reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusArgument>();
    }

    bool activate(const StatusNotifierItem& item, int x, int y)
    {
        // Only a method return counts: an error reply reads as not activated.
        return call(item, itemInterface, QStringLiteral("Activate"), {x, y}).type() == QDBusMessage::ReplyMessage;
    }

    bool isRegistered(const FakeStatusNotifierWatcher& watcher, const StatusNotifierItem& item)
    {
        const auto items = watcher.registeredItems();
        // A match needs both the item's service and itemPath as the watcher recorded them.
        return std::ranges::find(items, e2e::StatusNotifierItemAddress{item.service(), itemPath}) != items.end();
    }

    // Declared before the connections, since their initializers read its address.
    PrivateDBusDaemon bus;
    QDBusConnection itemBus;
    QDBusConnection hostBus;
};

TEST_F(StatusNotifierItemTest, AShownItemIsRegisteredWithItsToolTipAndItsIconInNetworkByteOrder)
{
    // The watcher runs first, so showing the item registers it with the watcher.
    FakeStatusNotifierWatcher watcher(address());
    StatusNotifierItem item(itemBus);
    item.setIcon({"25m", false});
    item.setToolTip("Zelmor Prayer", "25m to Asr");
    item.setVisible(true);
    // Registration reaches the watcher through the bus, so the case waits for it.
    EXPECT_TRUE(processEventsUntil([&] { return isRegistered(watcher, item); }));

    QString iconName;
    QString title;
    QString text;
    const QDBusArgument toolTip = property(item, QStringLiteral("ToolTip"));
    // The signature is checked first, so a wrong shape fails the case instead of being misread.
    ASSERT_EQ(toolTip.currentSignature(), QStringLiteral("(sa(iiay)ss)"));
    toolTip.beginStructure();
    toolTip >> iconName;
    // The tooltip's pixmap array is opened and closed without reading any of its entries.
    toolTip.beginArray();
    toolTip.endArray();
    toolTip >> title >> text;
    toolTip.endStructure();
    EXPECT_EQ(title, QStringLiteral("Zelmor Prayer"));
    EXPECT_EQ(text, QStringLiteral("25m to Asr"));

    const QDBusArgument icons = property(item, QStringLiteral("IconPixmap"));
    ASSERT_EQ(icons.currentSignature(), QStringLiteral("a(iiay)"));
    icons.beginArray();
    int count = 0;
    while (!icons.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray argb;
        icons.beginStructure();
        icons >> width >> height >> argb;
        icons.endStructure();
        ++count;
        // Each pixel is four bytes, in ARGB order.
        ASSERT_EQ(argb.size(), width * height * 4);
        // The top edge's middle is the opaque dark square: alpha first, then red, green, blue.
        const QColor drawn = QtStatusItem::renderIcon({"25m", false}, width).pixelColor(width / 2, 1);
        // The offset of pixel (width/2, 1): row 1 begins after width pixels, then width/2 more, at
        // four bytes each. For a width of 22: (11 + 22) * 4 = 132.
        const auto at = (width / 2 + width) * 4;
        EXPECT_EQ(quint8(argb[at]), drawn.alpha()) << width;
        EXPECT_EQ(quint8(argb[at + 1]), drawn.red()) << width;
        EXPECT_EQ(quint8(argb[at + 3]), drawn.blue()) << width;
    }
    icons.endArray();
    // Five pixmap sizes are expected, each checked against a render at its own width.
    EXPECT_EQ(count, 5);
}

// On this X server the pointer is where the user clicked the icon.
TEST_F(StatusNotifierItemTest, AClickIsAnchoredWhereTheHostSaysItWasWhereThatCanBeTheIcon)
{
    FakeStatusNotifierWatcher watcher(address());
    StatusNotifierItem item(itemBus);
    item.setVisible(true);
    int activations = 0;
    auto observing = item.observeActivation([&] { ++activations; });
    // Before any click, the anchor is the primary screen's tray corner.
    EXPECT_EQ(item.anchor(), primaryScreenTrayCorner()) << "before any click";

    // The pointer sits a few pixels off the point the host reports, so the resulting anchor shows
    // which of the two was used.
    QCursor::setPos(1060, 770);
    ASSERT_TRUE(activate(item, 1063, 778));
    EXPECT_EQ(activations, 1);
    // A point the host reports as a place wins over the pointer.
    EXPECT_EQ(item.anchor(), (Rect{1063, 778, 0, 0}));

    // MATE's panel tells x 0 and its height wherever its icon is.
    QCursor::setPos(1250, 12);
    ASSERT_TRUE(activate(item, 0, 27));
    EXPECT_EQ(activations, 2);
    // Here the pointer's position is taken instead of (0, 27).
    EXPECT_EQ(item.anchor(), (Rect{1250, 12, 0, 0}));

    // What hosts send that know no place.
    QCursor::setPos(1240, 790);
    ASSERT_TRUE(activate(item, 0, 0));
    EXPECT_EQ(activations, 3);
    // (0, 0) also falls back to the pointer's position.
    EXPECT_EQ(item.anchor(), (Rect{1240, 790, 0, 0}));
}

TEST_F(StatusNotifierItemTest, AHiddenItemGivesUpItsNameAndAWatcherThatComesLaterGetsTheShownOne)
{
    // No watcher runs yet when the item is first shown.
    StatusNotifierItem item(itemBus);
    item.setVisible(true);
    item.setVisible(false);
    // Hiding the item releases its service name on the bus.
    EXPECT_FALSE(hostBus.interface()->isServiceRegistered(item.service()));

    item.setVisible(true);
    // Showing it again takes the name back at once, even with no watcher.
    EXPECT_TRUE(hostBus.interface()->isServiceRegistered(item.service()));
    FakeStatusNotifierWatcher watcher(address());
    ASSERT_TRUE(watcher.isServing());
    // A watcher that starts later still learns of the item already shown.
    EXPECT_TRUE(processEventsUntil([&] { return isRegistered(watcher, item); }));
}

}  // namespace
}  // namespace zelmor
