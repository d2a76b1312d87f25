#include "QtStatusItem.h"

#include "QtScreenSource.h"
#include "RectOf.h"

#include "platform/desktop/TrayCorner.h"

#include <QGuiApplication>
#include <QScreen>
#include <QPainter>
#include <QPainterPath>

namespace zelmor {

QtStatusItem::QtStatusItem()
{
    connect(&tray_, &QSystemTrayIcon::activated, this, &QtStatusItem::activated);
}

QtStatusItem::~QtStatusItem()
{
    tray_.hide();
}

QImage QtStatusItem::renderIcon(const StatusItemIcon& icon, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Light text on a dark square reads on light and dark panels alike.
    QPainterPath square;
    square.addRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
    painter.fillPath(square, QColor(28, 28, 30));
    QFont font = painter.font();
    font.setBold(true);
    const int characters = std::max<int>(2, static_cast<int>(QString::fromStdString(icon.label).size()));
    font.setPixelSize(std::max(6, static_cast<int>(size * (characters > 2 ? 0.42 : 0.5))));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QString::fromStdString(icon.label));
    if (icon.badge) {
        const double dot = std::max(3.0, size * 0.28);
        painter.setBrush(QColor(10, 132, 255));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(size - dot, 0, dot, dot));
    }
    return image;
}

void QtStatusItem::setIcon(const StatusItemIcon& icon)
{
    QIcon made;
    for (int size : {16, 22, 24, 32, 48})
        made.addPixmap(QPixmap::fromImage(renderIcon(icon, size)));
    tray_.setIcon(made);
}

void QtStatusItem::setToolTip(const std::string& title, const std::string& text)
{
    // Hosts show the first line as the title.
    tray_.setToolTip(QString::fromStdString(title) + QLatin1Char('\n') + QString::fromStdString(text));
}

void QtStatusItem::setVisible(bool visible)
{
    tray_.setVisible(visible);
}

std::optional<Rect> primaryScreenTrayCorner()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    // The monitor's own work area: Qt's is the whole monitor wherever there are two.
    const ScreenDescription description = QtScreenSource::describe(*screen);
    return trayCorner(description.frame, description.usableArea());
}

// Never the pointer's position: under XWayland it is where the pointer last crossed an X window,
// not where a click on a Wayland panel was.
std::optional<Rect> QtStatusItem::anchor() const
{
    const QRect frame = tray_.geometry();
    if (!frame.isEmpty())
        return rectOf(frame);
    return primaryScreenTrayCorner();
}

Subscription QtStatusItem::observeActivation(std::function<void()> activated)
{
    return listeners_.add(std::move(activated));
}

void QtStatusItem::activated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger)
        listeners_.call();
}

}  // namespace zelmor
