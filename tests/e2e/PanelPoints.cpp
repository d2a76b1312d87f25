/*
 * Computes where the notch panel's pill, tabs, buttons and text lines appear on the test's display
 * by running the application's own layout functions with the fonts it draws with. The constructor
 * finds the panel window's rectangle in logical pixels from a notch geometry built for the screen
 * and bar. Each query lays out a view, offsets its frame by the panel's position through inPanel,
 * and scales about the screen's origin through onDisplay. The free functions at the end sample the
 * display with isDark and drive the pointer to open the panel.
 */
#include "PanelPoints.h"

#include "AppProcess.h"
#include "ScreenText.h"

#include "notch/NotchGeometry.h"
#include "notch/NotchLayout.h"
#include "notch/NotchWindowController.h"
#include "notch/views/NotchPillLayout.h"
#include "notch/views/NotchTabBar.h"
#include "notch/views/State3PageLayout.h"
#include "notch/views/State4DetailView.h"
#include "panels/EllipsisMenuButtonStyle.h"
#include "panels/views/ExpandedPanelContent.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace zelmor::e2e {

namespace {

constexpr double contentTop = NotchLayout::notchContentTopPadding;
constexpr double headerHeight = ExpandedPanelContent::headerHeight;

// The work area starts barHeight below the frame's top, as when a bar occupies the top of the
// screen; barHeight 0 leaves it equal to the frame.
NotchGeometry notchOn(const QRect& screen, double barHeight = 0)
{
    ScreenDescription description;
    description.frame = {double(screen.x()), double(screen.y()), double(screen.width()), double(screen.height())};
    description.workArea = Rect{description.frame.x, description.frame.y + barHeight, description.frame.width,
                                description.frame.height - barHeight};
    return NotchGeometry(description);
}

// A fixed hover text keeps the pill's size stable; the details are only visible in the hover
// state.
NotchPillConfiguration pillConfiguration(NotchState state)
{
    NotchPillConfiguration configuration;
    configuration.state = state;
    // The notch size always comes from the primary screen, even for a PanelPoints built for
    // another screen.
    configuration.notchSize = notchOn(QGuiApplication::primaryScreen()->geometry()).notchRect.size();
    configuration.hoverText = "Dhuhr in 4m 59s";
    configuration.hoverDetailsVisible = state == NotchState::hover;
    return configuration;
}

}  // namespace

// The primary screen at scale 1 with no bar, so logical and display pixels coincide.
PanelPoints::PanelPoints() : PanelPoints(QGuiApplication::primaryScreen()->geometry(), 1) {}

// Qt scales a screen about its own origin.
PanelPoints::PanelPoints(const QRect& screen, double scale, int barHeight)
    : origin_(screen.topLeft()), scale_(scale)
{
    // Divides the display size by the scale and rounds: a 3840x2160 screen at scale 2 gives a
    // logical 1920x1080; the bar height is divided the same way.
    const QRect logical(screen.topLeft(), QSize(int(std::lround(screen.width() / scale)),
                                                int(std::lround(screen.height() / scale))));
    const Rect frame = NotchWindowController::panelRect(notchOn(logical, barHeight / scale));
    // The window takes the frame's whole pixels, as the notch window places itself.
    panel_ = QRect(int(std::floor(frame.x)), int(std::floor(frame.y)), int(std::lround(frame.width)),
                   int(std::lround(frame.height)));
}

QRect PanelPoints::panel() const
{
    // The panel in its own coordinates starts at 0,0, so this maps the whole panel_ rectangle to
    // display pixels.
    return inPanel({0, 0, double(panel_.width()), double(panel_.height())});
}

QPoint PanelPoints::onDisplay(double x, double y) const
{
    // Scales the offset from the screen's origin, not the absolute coordinate: with origin
    // (1920,0) and scale 2, logical (2020,10) gives (1920+200, 20) = (2120,20).
    return origin_ + QPoint(int(std::lround((x - origin_.x()) * scale_)), int(std::lround((y - origin_.y()) * scale_)));
}

QPoint PanelPoints::inPanel(double x, double y) const
{
    return onDisplay(panel_.x() + x, panel_.y() + y);
}

QRect PanelPoints::inPanel(const Rect& rect) const
{
    // QRect's right and bottom are inclusive, so the far corner steps back one pixel: a logical
    // 10x10 frame at scale 1 gives a 10x10 QRect.
    return QRect(inPanel(rect.x, rect.y), inPanel(rect.maxX(), rect.maxY()) - QPoint(1, 1));
}

QRect PanelPoints::pill(NotchState state) const
{
    const auto configuration = pillConfiguration(state);
    const Size size = layoutNotchPill(configuration, settledProgress(configuration), measurer_).size;
    // The pill is centred across the panel's width and hangs from its top, y 0.
    return inPanel({(NotchLayout::panelWidth - size.width) / 2, 0, size.width, size.height});
}

QRect PanelPoints::hoverPillLine() const
{
    const auto configuration = pillConfiguration(NotchState::hover);
    const NotchPillLayout layout = layoutNotchPill(configuration, settledProgress(configuration), measurer_);
    const double left = (NotchLayout::panelWidth - layout.size.width) / 2;
    const Rect& line = layout.hoverText.frame;
    const double side = layout.artwork.x;  // the pill's side padding: its artwork starts there
    // Spans the pill's width less both side paddings and adds 2 pixels above and below the text
    // line, so the grab holds whole glyphs.
    return inPanel({left + side, line.y - 2, layout.size.width - 2 * side, line.height + 4});
}

QRect PanelPoints::idlePillArtwork() const
{
    const auto configuration = pillConfiguration(NotchState::idle);
    const NotchPillLayout layout = layoutNotchPill(configuration, settledProgress(configuration), measurer_);
    const double left = (NotchLayout::panelWidth - layout.size.width) / 2;
    return inPanel({left + layout.artwork.x, layout.artwork.y, layout.artwork.width, layout.artwork.height});
}

QPoint PanelPoints::nowTab() const
{
    const NotchTabBarLayout tabs = layoutNotchTabBar(true, measurer_);
    // The tab bar is centred vertically in the header below contentTop; the tab's centre is then
    // its mid-point within the bar.
    return inPanel(NotchLayout::contentHorizontalPadding + tabs.now.frame.midX(),
                   contentTop + (headerHeight - tabs.size.height) / 2 + tabs.now.frame.midY());
}

QPoint PanelPoints::allPrayersTab() const
{
    const NotchTabBarLayout tabs = layoutNotchTabBar(true, measurer_);
    return inPanel(NotchLayout::contentHorizontalPadding + tabs.allPrayers.frame.midX(),
                   contentTop + (headerHeight - tabs.size.height) / 2 + tabs.allPrayers.frame.midY());
}

QRect PanelPoints::ellipsisButton() const
{
    // The button's square hit area sits at the content's right edge, its top at contentTop.
    const double side = EllipsisMenuButtonStyle{}.hitSize;
    return inPanel({NotchLayout::panelWidth - NotchLayout::contentHorizontalPadding - side, contentTop, side, side});
}

Rect PanelPoints::pages() const
{
    // Height 0: callers use only its origin and width.
    return {NotchLayout::contentHorizontalPadding, contentTop + headerHeight,
            NotchLayout::panelWidth - 2 * NotchLayout::contentHorizontalPadding, 0};
}

QRect PanelPoints::headline() const
{
    State3PageInput input;
    input.displayCurrentKind = PrayerInfo::Kind::dhuhr;
    const State3PageLayout layout = layoutState3Page(input, pages().width, measurer_);
    const Rect& line = layout.headline.frame;
    // The width stops 8 pixels short of the artwork slot, so the grab holds the headline text and
    // not the artwork.
    return inPanel({pages().x, pages().y + line.y - 2, layout.artworkSlot.x - 8, line.height + 4});
}

State3PageLayout PanelPoints::stickyPage() const
{
    State3PageInput input;
    input.displayCurrentKind = PrayerInfo::Kind::sunrise;
    input.prayedButtonPrayer = PrayerInfo::Kind::fajr;
    return layoutState3Page(input, pages().width, measurer_);
}

QPoint PanelPoints::prayedButton() const
{
    // Dereferences the optional button frame, relying on the sticky input that names Fajr as the
    // prayer to confirm.
    const Rect button = *stickyPage().prayedButton;
    return inPanel(pages().x + button.midX(), pages().y + button.midY());
}

QRect PanelPoints::prayedLabel() const
{
    const Rect& label = stickyPage().prayedLabel.frame;
    return inPanel({pages().x + label.x - 2, pages().y + label.y - 2, label.width + 4, label.height + 4});
}

QRect PanelPoints::firstDetailRow() const
{
    // One Fajr row at time 0 in UTC: only the row's vertical place and the name's height are used,
    // since the band takes the pages' full width.
    const PrayerRow fajr{{PrayerInfo::Kind::fajr, 0}, false, false, TimeZone::utc(), false, false};
    const auto rows = layoutDetailPage({fajr}, pages().width, measurer_);
    const Rect& name = rows.front().layout.name.frame;
    return inPanel({pages().x, pages().y + rows.front().y + name.y - 2, pages().width, name.height + 4});
}

bool panelShown(const PanelPoints& points)
{
    const QRect panel = points.panel();
    // Samples 3 pixels inside each side at mid height; both must be dark, since the pill alone
    // never reaches the window's sides.
    return isDark({panel.left() + 3, panel.center().y()}) && isDark({panel.right() - 3, panel.center().y()});
}

bool openPanel(const PanelPoints& points)
{
    const QPoint pill = points.hoverPillCentre();
    // Starts 100 pixels below the pill and moves up by relative motion, so the pointer arrives
    // with motion events.
    if (!warpPointer(pill.x(), pill.y() + 100) || !movePointerBy(0, -100))
        return false;
    // Each try flips nudge between -1 and 1, moving the pointer a pixel left or right for fresh
    // motion, then clicks and waits up to 300 ms for the panel before the outer poll tries again.
    int nudge = 1;
    return pollUntil([&] {
        movePointerBy(nudge = -nudge, 0);
        click();
        return pollUntil([&] { return panelShown(points); }, 300);
    });
}

}  // namespace zelmor::e2e
