/*
 * Plays a desktop tray's watcher on a session bus for tests. The nested Object answers the
 * watcher's register calls and its Properties reads, recording each registered item under a mutex.
 * The outer class owns a uniquely named connection and the serving thread, copies the recorded
 * items out for the test thread, and itself calls an item's ToolTip and Activate as a host would.
 * The constructor registers the object before it claims the service name. The destructor releases
 * the name and the object before it closes the connection and stops the thread.
 */
#include "FakeStatusNotifierWatcher.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>

#include <mutex>

namespace zelmor::e2e {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString defaultItemPath = QStringLiteral("/StatusNotifierItem");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
// Bounds each blocking call to an item, so an item that never answers fails the read after 5
// seconds instead of stalling the test.
constexpr int callTimeoutMs = 5000;

// The tooltip's value: icon name, icon pixmaps (width, height, ARGB bytes), title, text.
std::optional<StatusNotifierToolTip> decodeToolTip(const QDBusArgument& value)
{
    // Any other shape yields none rather than being misread: a struct of a string, an array of
    // (int, int, bytes), and two strings.
    if (value.currentSignature() != QLatin1String("(sa(iiay)ss)"))
        return std::nullopt;
    QString iconName;
    StatusNotifierToolTip toolTip;
    value.beginStructure();
    value >> iconName;
    value.beginArray();
    // Each pixmap is read only to step past it; neither the pixmaps nor the icon name reach the
    // result, only the title and the text.
    while (!value.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray pixels;
        value.beginStructure();
        value >> width >> height >> pixels;
        value.endStructure();
    }
    value.endArray();
    value >> toolTip.title >> toolTip.text;
    value.endStructure();
    return toolTip;
}

}  // namespace

// Lives on the watcher's thread; the item list is shared with the test thread.
class FakeStatusNotifierWatcher::Object final : public QDBusVirtualObject {
public:
    explicit Object(bool hostRegistered) : hostRegistered_(hostRegistered) {}

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Get and GetAll carry the Properties interface, so they are routed before the member
        // names are looked at.
        if (message.interface() == propertiesInterface)
            return answerProperties(message, connection);
        const QString member = message.member();
        // Only RegisterStatusNotifierItem with exactly one argument is recorded.
        // RegisterStatusNotifierHost is acknowledged and nothing else. Any other member returns
        // false and is left unhandled here.
        if (member == QLatin1String("RegisterStatusNotifierItem") && message.arguments().size() == 1) {
            registerItem(message.arguments().first().toString(), message.service());
        } else if (member != QLatin1String("RegisterStatusNotifierHost")) {
            return false;
        }
        // Both register calls get an empty reply.
        connection.send(message.createReply());
        return true;
    }

    // Clients read the properties through an interface built from this description.
    QString introspect(const QString&) const override
    {
        return QStringLiteral(R"(<interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
</interface>
)");
    }

    std::vector<StatusNotifierItemAddress> items() const
    {
        // Returns a copy, so the caller reads it without holding the lock.
        std::lock_guard lock(mutex_);
        return items_;
    }

private:
    // An item names its service, or only its path when the sender's connection is the service.
    void registerItem(const QString& serviceOrPath, const QString& sender)
    {
        // A path is paired with the sender, and a service name with the default path. For example,
        // "/StatusNotifierItem" sent from ":1.5" becomes {":1.5", "/StatusNotifierItem"}.
        // Registering twice records the item twice.
        const StatusNotifierItemAddress address = serviceOrPath.startsWith(QLatin1Char('/'))
                                                      ? StatusNotifierItemAddress{sender, serviceOrPath}
                                                      : StatusNotifierItemAddress{serviceOrPath, defaultItemPath};
        std::lock_guard lock(mutex_);
        items_.push_back(address);
    }

    QVariantMap properties() const
    {
        QStringList registered;
        // items() takes the lock itself. properties() must not hold mutex_ here, since std::mutex
        // is not recursive. Each entry joins service and path, for example
        // ":1.5/StatusNotifierItem".
        for (const auto& item : items())
            registered.push_back(item.service + item.path);
        return {{QStringLiteral("RegisteredStatusNotifierItems"), registered},
                {QStringLiteral("IsStatusNotifierHostRegistered"), hostRegistered_},
                {QStringLiteral("ProtocolVersion"), 0}};
    }

    bool answerProperties(const QDBusMessage& message, const QDBusConnection& connection) const
    {
        const auto arguments = message.arguments();
        // Only reads of the watcher's own interface are answered. Others return false.
        if (arguments.isEmpty() || arguments.first().toString() != watcherInterface)
            return false;
        const auto all = properties();
        if (message.member() == QLatin1String("GetAll")) {
            connection.send(message.createReply(QVariant(all)));
        } else if (message.member() == QLatin1String("Get") && arguments.size() == 2
                   && all.contains(arguments[1].toString())) {
            // Get wraps the value in a QDBusVariant so the reply carries a D-Bus variant, as
            // Properties.Get returns.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(all[arguments[1].toString()]))));
        } else {
            // An unknown name, a Get with the wrong argument count, or any other Properties member
            // such as Set gets InvalidArgs.
            connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such property")));
        }
        return true;
    }

    const bool hostRegistered_;
    mutable std::mutex mutex_;
    std::vector<StatusNotifierItemAddress> items_;
};

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher(const QString& busAddress, bool hostRegistered)
    : connectionName_(QStringLiteral("fake-status-notifier-watcher-%1").arg(reinterpret_cast<quintptr>(this))),
      connection_(QDBusConnection::connectToBus(busAddress, connectionName_)),
      object_(std::make_unique<Object>(hostRegistered))
{
    object_->moveToThread(&thread_);
    thread_.start();
    // && stops at a failed object registration, so the name is then never claimed and serving_
    // stays false.
    serving_ = connection_.registerVirtualObject(watcherPath, object_.get())
               && connection_.registerService(watcherService);
}

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher()
{
    connection_.unregisterService(watcherService);
    connection_.unregisterObject(watcherPath);
    QDBusConnection::disconnectFromBus(connectionName_);
    thread_.quit();
    thread_.wait();
}

std::vector<StatusNotifierItemAddress> FakeStatusNotifierWatcher::registeredItems() const
{
    return object_->items();
}

std::optional<StatusNotifierToolTip> FakeStatusNotifierWatcher::toolTip(const StatusNotifierItemAddress& item) const
{
    auto get = QDBusMessage::createMethodCall(item.service, item.path, propertiesInterface, QStringLiteral("Get"));
    get.setArguments({itemInterface, QStringLiteral("ToolTip")});
    const QDBusMessage reply = connection_.call(get, QDBus::Block, callTimeoutMs);
    // An error reply, a timeout, or an unexpected argument count yields none.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return std::nullopt;
    // The single reply argument is a variant whose content is the raw struct that decodeToolTip
    // checks.
    return decodeToolTip(reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>());
}

bool FakeStatusNotifierWatcher::activate(const StatusNotifierItemAddress& item, int x, int y) const
{
    auto activate = QDBusMessage::createMethodCall(item.service, item.path, itemInterface, QStringLiteral("Activate"));
    activate.setArguments({x, y});
    // True only for a method return; error replies and timeouts give false.
    return connection_.call(activate, QDBus::Block, callTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

}  // namespace zelmor::e2e
