#include "SettingsMenu.h"

#include "QRCodeSymbol.h"
#include "notch/views/QtPainting.h"
#include "panels/accessory/views/AccessoryPalette.h"
#include "panels/accessory/views/AccessoryPanelStyle.h"

#include <QActionGroup>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QWidgetAction>

namespace zelmor {

namespace {

using Kind = SettingsMenuEntry::Kind;

// The test build's line: small, semibold and yellow at 90 %.
QAction* testBuildLine(QMenu& menu, const SettingsMenuEntry& entry)
{
    auto* action = new QWidgetAction(&menu);
    auto* label = new QLabel(QString::fromStdString(entry.title));
    label->setStyleSheet(QStringLiteral("color: rgba(255, 255, 0, 90%); font-size: 10px; font-weight: 600;"
                                        " padding: 4px 12px;"));
    action->setDefaultWidget(label);
    action->setText(label->text());
    action->setEnabled(false);
    menu.addAction(action);
    return action;
}

// The accessory look's hairline round a menu: its own frame is darker than the panel under it.
void drawBorder(QWidget& menu)
{
    QPainter painter(&menu);
    painter.setPen(toQt(AccessoryPanelStyle::border));
    painter.drawRect(QRectF(menu.rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

class Submenu final : public QMenu {
public:
    using QMenu::QMenu;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QMenu::paintEvent(event);
        drawBorder(*this);
    }
};

// The symbols icon themes lack are our own.
QIcon symbolIcon(const std::string& name, const QPalette& palette)
{
    if (name == "qrcode")
        return qrCodeSymbolIcon(palette);
    return QIcon::fromTheme(QString::fromStdString(name));
}

}  // namespace

SettingsMenu::SettingsMenu(MakeModel makeModel, Perform perform, QWidget* parent)
    : QMenu(parent), makeModel_(std::move(makeModel)), perform_(std::move(perform))
{
    // Dark over the dark panel. A menu is a window of its own: its parent's palette never
    // reaches it.
    setPalette(accessoryMenuPalette(palette()));
    connect(this, &QMenu::aboutToShow, this, &SettingsMenu::rebuild);
}

void SettingsMenu::paintEvent(QPaintEvent* event)
{
    QMenu::paintEvent(event);
    drawBorder(*this);
}

void SettingsMenu::rebuild()
{
    // The submenus of the last opening are closed now; they go with their actions.
    for (QMenu* submenu : findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        delete submenu;
    clear();
    fill(*this, makeModel_().entries);
}

void SettingsMenu::fill(QMenu& menu, const std::vector<SettingsMenuEntry>& entries)
{
    for (const SettingsMenuEntry& entry : entries)
        addEntry(menu, entry);
}

void SettingsMenu::addEntry(QMenu& menu, const SettingsMenuEntry& entry)
{
    const QString title = QString::fromStdString(entry.title);
    switch (entry.kind) {
    case Kind::separator:
        menu.addSeparator();
        return;
    case Kind::submenu:
    case Kind::picker: {
        // Submenus hang off this menu, so the next rebuild finds and deletes them.
        auto* submenu = new Submenu(title, this);
        submenu->setPalette(palette());
        menu.addMenu(submenu);
        fill(*submenu, entry.children);
        if (entry.kind == Kind::picker) {
            auto* group = new QActionGroup(submenu);
            group->setExclusive(true);
            for (QAction* row : submenu->actions())
                group->addAction(row);
        }
        return;
    }
    case Kind::label:
        if (entry.look == SettingsMenuEntry::Look::testBuild) {
            testBuildLine(menu, entry);
            return;
        }
        break;
    case Kind::button:
    case Kind::toggle:
    case Kind::pickerRow:
        break;
    }
    QAction* action = menu.addAction(title);
    if (!entry.symbol.empty())
        action->setIcon(symbolIcon(entry.symbol, menu.palette()));
    action->setCheckable(entry.kind == Kind::toggle || entry.kind == Kind::pickerRow);
    action->setChecked(entry.checked);
    action->setEnabled(entry.enabled);
    if (std::holds_alternative<std::monostate>(entry.action))
        return;
    connect(action, &QAction::triggered, this, [this, performed = entry.action] { perform_(performed); });
}

}  // namespace zelmor
