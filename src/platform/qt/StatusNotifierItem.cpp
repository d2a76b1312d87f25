/*
 * Publishes a tray icon as a StatusNotifierItem over D-Bus. Making it visible exports the
 * adaptor's object, claims a bus name unique to this process and item, and registers that name
 * with the watcher service. Hiding releases the name and the object. The adaptor answers host
 * property reads from the item's stored icon and tooltip. It turns Activate into a click anchor
 * and a call to the activation listeners. A service watcher registers a visible item again
 * whenever a watcher appears later.
 */
#include "StatusNotifierItem.h"

#include "QtScreenSource.h"
#include "QtStatusItem.h"
#include "XWaylandSession.h"
#include "X11ScreenPixels.h"
#include "platform/desktop/TrayClickPoint.h"

#include <QCursor>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QGuiApplication>
#include <QtEndian>

namespace zelmor {

// One image of the icon as hosts read it: ARGB32 in network byte order, row by row.
struct StatusNotifierPixmap {
    int width = 0;
    int height = 0;
    // Holds width × height × 4 bytes: A, R, G, B for each pixel.
    QByteArray argb;
};

// Marshalled as (s a(iiay) s s); the item always sends the name and icons empty, only title and
// text.
struct StatusNotifierToolTip {
    QString iconName;
    QList<StatusNotifierPixmap> icons;
    QString title;
    QString text;
};

}  // namespace zelmor

Q_DECLARE_METATYPE(zelmor::StatusNotifierPixmap)
Q_DECLARE_METATYPE(zelmor::StatusNotifierToolTip)

namespace zelmor {

// Beside the types, where Qt's marshalling finds them.
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierPixmap& pixmap)
{
    // Width, height, bytes: this order gives the (iiay) layout and must match the reading operator
    // below.
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.argb;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierPixmap& pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.argb;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& toolTip)
{
    argument.beginStructure();
    // The field order gives (s a(iiay) s s) and must match the reading operator below.
    argument << toolTip.iconName << toolTip.icons << toolTip.title << toolTip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& toolTip)
{
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.icons >> toolTip.title >> toolTip.text;
    argument.endStructure();
    return argument;
}


namespace {

const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

void registerTypes()
{
    // The function-local static runs the registration once per process, however many items are
    // made. The list type needs its own registration to marshal IconPixmap.
    static const bool registered = [] {
        qDBusRegisterMetaType<StatusNotifierPixmap>();
        qDBusRegisterMetaType<QList<StatusNotifierPixmap>>();
        qDBusRegisterMetaType<StatusNotifierToolTip>();
        return true;
    }();
    (void)registered;
}

QList<StatusNotifierPixmap> pixmaps(const StatusItemIcon& icon)
{
    QList<StatusNotifierPixmap> made;
    // Renders five square sizes on every IconPixmap read; the host chooses among them.
    for (int size : {16, 22, 24, 32, 48}) {
        // In ARGB32 each pixel is one native quint32, 0xAARRGGBB. Storing it big-endian therefore
        // lays the bytes out as A, R, G, B on any host.
        const QImage image = QtStatusItem::renderIcon(icon, size).convertToFormat(QImage::Format_ARGB32);
        // Size 22, for example, allocates 22 × 22 × 4 = 1936 bytes. They are left uninitialised
        // because the loop below writes every one.
        StatusNotifierPixmap pixmap{size, size, QByteArray(size * size * 4, Qt::Uninitialized)};
        auto* out = reinterpret_cast<quint32*>(pixmap.argb.data());
        for (int y = 0; y < size; ++y) {
            const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < size; ++x)
                *out++ = qToBigEndian(row[x]);
        }
        made.push_back(std::move(pixmap));
    }
    return made;
}

// Hosts tell X screen pixels; a point on no screen is taken as it stands.
Point logicalPoint(int x, int y)
{
    QPoint point(x, y);
    if (const auto screen = X11ScreenPixels::holding(point))
        point = screen->toLogical(point);
    return {double(point.x()), double(point.y())};
}

// The pointer as the user clicked the icon, where the X server sees it there.
std::optional<Point> pointerAtClick()
{
    // Under XWayland no pointer position is offered, so only the host's point counts.
    if (isXWaylandSession())
        return std::nullopt;
    const QPoint pointer = QCursor::pos();
    return Point{double(pointer.x()), double(pointer.y())};
}

std::vector<ScreenDescription> screenDescriptions()
{
    std::vector<ScreenDescription> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back(QtScreenSource::describe(*screen));
    return screens;
}

}  // namespace

// The item's interface as hosts call it; Qt answers the property reads and the introspection.
class StatusNotifierItemAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(QList<zelmor::StatusNotifierPixmap> IconPixmap READ iconPixmap)
    Q_PROPERTY(zelmor::StatusNotifierToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)

public:
    // The item is the parent, so Qt deletes the adaptor with the item, and the item's
    // ExportAdaptors registration exports it.
    explicit StatusNotifierItemAdaptor(StatusNotifierItem& item) : QDBusAbstractAdaptor(&item), item_(item) {}

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QGuiApplication::desktopFileName(); }
    QString title() const { return QGuiApplication::applicationDisplayName(); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    // No themed icon name is sent, so the IconPixmap property alone carries the icon.
    QString iconName() const { return {}; }
    QList<StatusNotifierPixmap> iconPixmap() const { return pixmaps(item_.icon_); }
    StatusNotifierToolTip toolTip() const { return {{}, {}, item_.toolTipTitle_, item_.toolTipText_}; }
    // False tells hosts that a primary click is an Activate call rather than a request for a menu.
    bool itemIsMenu() const { return false; }

public slots:
    void Activate(int x, int y) { item_.activate(x, y); }
    // These slots do nothing, but they let hosts' calls to the other methods succeed.
    void SecondaryActivate(int, int) {}
    void ContextMenu(int, int) {}
    void Scroll(int, const QString&) {}

signals:
    // setIcon and setToolTip emit these so hosts read the properties again.
    void NewIcon();
    void NewToolTip();

private:
    StatusNotifierItem& item_;
};

// The items made in this process, so that each has a name of its own.
int made = 0;

// The name combines the pid and a counter: the second item in process 4321 is
// org.kde.StatusNotifierItem-4321-2. The pre-increment makes the first item 1.
StatusNotifierItem::StatusNotifierItem(QDBusConnection bus)
    : bus_(std::move(bus)),
      service_(QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(++made)),
      watcher_(watcherService, bus_, QDBusServiceWatcher::WatchForRegistration)
{
    // Must run before any host can read the custom-typed properties.
    registerTypes();
    adaptor_ = new StatusNotifierItemAdaptor(*this);
    // A watcher that starts after the item (a panel restarted) knows nothing of it.
    connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        if (visible_)
            registerWithWatcher();
    });
}

StatusNotifierItem::~StatusNotifierItem()
{
    // Hiding on destruction takes the name and object off the bus before the item goes.
    setVisible(false);
}

void StatusNotifierItem::setIcon(const StatusItemIcon& icon)
{
    icon_ = icon;
    emit adaptor_->NewIcon();
}

void StatusNotifierItem::setToolTip(const std::string& title, const std::string& text)
{
    toolTipTitle_ = QString::fromStdString(title);
    toolTipText_ = QString::fromStdString(text);
    emit adaptor_->NewToolTip();
}

void StatusNotifierItem::setVisible(bool visible)
{
    // The early return keeps registrations from repeating, and makes the destructor's call a no-op
    // on an item already hidden.
    if (visible == visible_)
        return;
    visible_ = visible;
    if (visible) {
        // The object and the name exist before the watcher is told, so the watcher can reach the
        // item as soon as it hears of it.
        bus_.registerObject(itemPath, this, QDBusConnection::ExportAdaptors);
        bus_.registerService(service_);
        registerWithWatcher();
    } else {
        // The watcher drops an item whose name has gone.
        bus_.unregisterService(service_);
        bus_.unregisterObject(itemPath);
    }
}

std::optional<Rect> StatusNotifierItem::anchor() const
{
    // Uses the last usable click point; before any, or if none was ever found, the primary
    // screen's tray corner.
    return clickAnchor_ ? clickAnchor_ : primaryScreenTrayCorner();
}

Subscription StatusNotifierItem::observeActivation(std::function<void()> activated)
{
    return listeners_.add(std::move(activated));
}

void StatusNotifierItem::activate(int x, int y)
{
    // (0, 0) is what hosts that know no position send.
    const std::optional<Point> handed = x == 0 && y == 0 ? std::nullopt : std::optional(logicalPoint(x, y));
    // A point that cannot be the icon's leaves the last one that could.
    if (const auto point = trayClickPoint({handed, pointerAtClick()}, screenDescriptions()))
        clickAnchor_ = Rect{point->x, point->y, 0, 0};
    // Listeners run on every activation, even when no point was found.
    listeners_.call();
}

void StatusNotifierItem::registerWithWatcher()
{
    // The reply is never read. If no watcher exists, the call simply fails, and the service
    // watcher retries once one registers.
    auto call = QDBusMessage::createMethodCall(watcherService, watcherPath, watcherService,
                                               QStringLiteral("RegisterStatusNotifierItem"));
    call.setArguments({service_});
    bus_.asyncCall(call);
}

}  // namespace zelmor

#include "StatusNotifierItem.moc"
