/*
 * Fills the expanded panel. A tab bar and a "…" button share the header row, and two pages (now
 * and detail) share one frame and slide and fade by a spring-animated progress. An optional
 * "Update available" pill is painted and hit-tested by hand, and a two-line footer is painted
 * below the pages. The view model's state drives `stateChanged`, which animates progress toward 0
 * or 1 and lets only the shown page take clicks. The animator calls `placeChildren` on each step,
 * which positions everything from the progress at the animator's current time. The presentation is
 * rebuilt from the view model and timeline on every use.
 */
#include "ExpandedPanelContent.h"

#include "ExpandedPanelLayout.h"
#include "SettingsMenu.h"
#include "notch/NotchLayout.h"
#include "notch/views/FadeOpacity.h"
#include "notch/views/NotchTabBar.h"
#include "notch/views/QtPainting.h"
#include "notch/views/State3ExpandedView.h"
#include "notch/views/State4DetailView.h"
#include "panels/EllipsisMenuButtonStyle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zelmor {

namespace {

constexpr SpringCurve pageSpring{0.3, 0.8};
constexpr TextStyle pillStyle{FontName::favoritBook, int(NotchLayout::captionFontSize), 0};
constexpr TextStyle footerStyle{FontName::favoritRegular, int(NotchLayout::footnoteFontSize), 0};
constexpr double footerLineSpacing = NotchLayout::columnSpacing;

}  // namespace

// The "…" button: draws by its style, reports hover, opens the settings menu below itself.
class ExpandedPanelContent::EllipsisButton final : public QWidget {
public:
    EllipsisButton(EllipsisMenuButtonStyle style, SettingsMenu& menu, QWidget* parent)
        : QWidget(parent), style_(std::move(style)), menu_(menu)
    {
        // The button is a fixed square of the style's hit size, so its frame in `ellipsisFrame`
        // needs only `hitSize`.
        setFixedSize(int(style_.hitSize), int(style_.hitSize));
        setAttribute(Qt::WA_Hover);
    }

    void setHovered(bool hovered)
    {
        style_.isHovered = hovered;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (style_.showsCircle(pressed_)) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(toQt(Color::white(EllipsisMenuButtonStyle::circleOpacity)));
            painter.drawEllipse(toQt(style_.circle()));
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(toQt(Color::white(EllipsisMenuButtonStyle::labelOpacity)));
        for (const Rect& dot : style_.dots())
            painter.drawEllipse(toQt(dot));
    }
    // Hover goes to the style's `onHover`, which the panel sets to record the state and call
    // `setHovered` for the repaint.
    void enterEvent(QEnterEvent*) override { style_.onHover(true); }
    void leaveEvent(QEvent*) override { style_.onHover(false); }
    void mousePressEvent(QMouseEvent*) override
    {
        pressed_ = true;
        update();
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        pressed_ = false;
        update();
        // The menu pops up at the button's bottom-left corner in global coordinates, on every
        // release that follows a press on the button.
        menu_.popup(mapToGlobal(QPoint(0, height())));
    }

private:
    EllipsisMenuButtonStyle style_;
    SettingsMenu& menu_;
    bool pressed_ = false;
};

ExpandedPanelContent::ExpandedPanelContent(const Services& services, const PrayerTimelineValues& timeline,
                                           double topPadding, QWidget* parent)
    : PanelContentView(parent),
      services_(services),
      timeline_(timeline),
      topPadding_(topPadding),
      animator_(services.executor, [this] { placeChildren(); }),
      detailProgress_(services.viewModel.state.get() == NotchState::expandedDetail ? 1 : 0)
{
    NotchViewModel& model = services_.viewModel;
    // Tab clicks ask the presentation at click time and send its `onNow` or `onAllPrayers` event
    // only if it has one.
    tabBar_ = new NotchTabBar(
        services_.measurer, [this] { sendIfAny(presentation().onNow); },
        [this] { sendIfAny(presentation().onAllPrayers); }, this);
    nowPage_ = new State3ExpandedView(model, timeline_, services_.measurer, services_.artwork, services_.haptics,
                                      services_.executor, this);
    detailPage_ = new State4DetailView(model, services_.measurer, services_.executor, this);
    detailPage_->setTimeline(timeline_);
    // The menu gets a factory, not a built model, so each call reads the current view model,
    // settings, account and build.
    menu_ = new SettingsMenu(
        [this] {
            return SettingsMenuModel::make(
                {services_.viewModel, services_.settings, services_.account, services_.build});
        },
        [this](const SettingsMenuAction& action) {
            performSettingsMenuAction(action, services_.viewModel, services_.account, services_.executor);
        },
        this);
    EllipsisMenuButtonStyle style;
    // The hover state is kept both here and in the button's style; the button's copy drives its
    // drawing.
    style.onHover = [this](bool hovered) {
        ellipsisHovered_ = hovered;
        ellipsis_->setHovered(hovered);
    };
    ellipsis_ = new EllipsisButton(std::move(style), *menu_, this);

    // These two flags lead to `placeChildren`, which also repaints; a change of location name
    // affects only the painted footer, so it just calls `update`.
    for (auto* observed : {&model.updateAvailable, &model.isUsingCachedLocationFallback})
        subscriptions_.push_back(observed->observe([this](bool) { placeChildren(); }));
    subscriptions_.push_back(model.locationName.observe([this](const auto&) { update(); }));
    subscriptions_.push_back(model.state.observe([this](NotchState) { stateChanged(); }));
    // Runs once so tab selection, click routing and page geometry match the starting state.
    stateChanged();
}

ExpandedPanelContent::~ExpandedPanelContent() = default;

void ExpandedPanelContent::setTimeline(const PrayerTimelineValues& timeline)
{
    timeline_ = timeline;
    nowPage_->setTimeline(timeline);
    detailPage_->setTimeline(timeline);
    update();
}

ExpandedPanelPresentation ExpandedPanelContent::presentation() const
{
    return ExpandedPanelPresentation::make(ExpandedPanelPresentation::inputs(services_.viewModel, timeline_.now));
}

Rect ExpandedPanelContent::ellipsisFrame() const
{
    // A default style gives the same hit size as the button, so the frame can be worked out
    // without the button; it is right-aligned inside the content padding at the header's top.
    const double side = EllipsisMenuButtonStyle{}.hitSize;
    return {width() - NotchLayout::contentHorizontalPadding - side, topPadding_, side, side};
}

Rect ExpandedPanelContent::updatePillFrame() const
{
    const double textWidth = services_.measurer.width("Update available", pillStyle);
    using S = ExpandedPanelStyle;
    // Width = inset + dot + gap + text + inset; the pill sits `pillTrailingPadding` left of the
    // "…" button, centred vertically in the header.
    const double pillWidth = S::pillInset + S::pillDot + S::pillDotGap + textWidth + S::pillInset;
    const double pillHeight = services_.measurer.metrics(pillStyle).height() + S::pillExtraHeight;
    const Rect ellipsis = ellipsisFrame();
    return {ellipsis.x - S::pillTrailingPadding - pillWidth, topPadding_ + (headerHeight - pillHeight) / 2, pillWidth,
            pillHeight};
}

Rect ExpandedPanelContent::pagesFrame() const
{
    // The footer reserves two text lines plus their spacing; pages fill the space between header
    // and footer, with height clamped at 0 when the widget is too short.
    const double footerHeight = 2 * services_.measurer.metrics(footerStyle).height() + footerLineSpacing;
    const double top = topPadding_ + headerHeight;
    const double bottom = height() - NotchLayout::contentBottomPadding - footerHeight;
    return {NotchLayout::contentHorizontalPadding, top, width() - 2 * NotchLayout::contentHorizontalPadding,
            std::max(0.0, bottom - top)};
}

PagePlacement ExpandedPanelContent::nowPagePlacement() const
{
    return ExpandedPanelPresentation::nowPage(detailProgress_.valueAt(animator_.now()));
}

PagePlacement ExpandedPanelContent::detailPagePlacement() const
{
    return ExpandedPanelPresentation::detailPage(detailProgress_.valueAt(animator_.now()));
}

void ExpandedPanelContent::stateChanged()
{
    const bool detail = services_.viewModel.state.get() == NotchState::expandedDetail;
    tabBar_->setNowSelected(!detail);
    // Animates only when the target changes, so a repeated state does not restart the spring.
    if (detailProgress_.target() != (detail ? 1 : 0))
        animator_.animate(detailProgress_, detail ? 1 : 0, pageSpring);
    // Only the page shown takes clicks.
    nowPage_->setAttribute(Qt::WA_TransparentForMouseEvents, detail);
    detailPage_->setAttribute(Qt::WA_TransparentForMouseEvents, !detail);
    placeChildren();
}

void ExpandedPanelContent::resizeEvent(QResizeEvent* event)
{
    PanelContentView::resizeEvent(event);
    placeChildren();
}

void ExpandedPanelContent::placeChildren()
{
    // The tab bar's size comes from the same layout function it draws with, rounded up to whole
    // pixels.
    const Size tabs = layoutNotchTabBar(presentation().isNowSelected, services_.measurer).size;
    tabBar_->setGeometry(int(NotchLayout::contentHorizontalPadding), int(topPadding_ + (headerHeight - tabs.height) / 2),
                         int(std::ceil(tabs.width)), int(std::ceil(tabs.height)));
    const Rect ellipsis = ellipsisFrame();
    ellipsis_->move(int(ellipsis.x), int(ellipsis.y));
    const Rect pages = pagesFrame();
    const PagePlacement now = nowPagePlacement();
    const PagePlacement detail = detailPagePlacement();
    // Both pages share the frame and differ only by their horizontal offset, rounded to the
    // nearest pixel.
    nowPage_->setGeometry(int(std::lround(pages.x + now.offsetX)), int(pages.y), int(pages.width), int(pages.height));
    detailPage_->setGeometry(int(std::lround(pages.x + detail.offsetX)), int(pages.y), int(pages.width),
                             int(pages.height));
    // The shown page carries no effect: Qt draws an effect inside another one (the whole panel
    // fading in as it opens) offset by the page's own position.
    setFadeOpacity(*nowPage_, now.opacity);
    setFadeOpacity(*detailPage_, detail.opacity);
    update();
}

void ExpandedPanelContent::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ExpandedPanelPresentation shown = presentation();
    if (shown.showsUpdatePill) {
        const Rect pill = updatePillFrame();
        const UpdatePillLayout inside = layoutUpdatePill(pill);
        QPainterPath capsule;
        capsule.addRoundedRect(toQt(pill), pill.height / 2, pill.height / 2);
        painter.fillPath(capsule, toQt(Color::white(ExpandedPanelStyle::pillFillOpacity)));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(toQt(inside.dot));
        painter.setFont(services_.measurer.font(pillStyle));
        painter.setPen(Qt::white);
        painter.drawText(toQt(inside.label), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Update available"));
    }

    const ExpandedFooterLayout footer =
        layoutExpandedFooter({double(width()), double(height())}, services_.measurer.metrics(footerStyle).height(),
                             NotchLayout::contentHorizontalPadding, NotchLayout::contentBottomPadding,
                             footerLineSpacing);
    painter.setFont(services_.measurer.font(footerStyle));
    painter.setPen(toQt(Color::white(ExpandedPanelStyle::footerOpacity)));
    const auto line = [&](const Rect& frame, const std::string& text, Qt::Alignment alignment) {
        // Each footer line is cut with an ellipsis to its frame's width.
        const QString elided = painter.fontMetrics().elidedText(QString::fromStdString(text), Qt::ElideRight,
                                                                int(frame.width));
        painter.drawText(toQt(frame), alignment | Qt::AlignVCenter, elided);
    };
    line(footer.upperLeft, shown.gregorianDate, Qt::AlignLeft);
    line(footer.lowerLeft, shown.hijriDate, Qt::AlignLeft);
    // With a fallback line, the location goes upper right and the fallback below it; otherwise the
    // location alone sits lower right and upper right stays empty.
    if (shown.fallbackLine) {
        line(footer.upperRight, shown.locationLine, Qt::AlignRight);
        line(footer.lowerRight, *shown.fallbackLine, Qt::AlignRight);
    } else {
        line(footer.lowerRight, shown.locationLine, Qt::AlignRight);
    }
}

void ExpandedPanelContent::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    // A release inside the pill's frame while the pill is shown sends `OpenUpdateWindow`; other
    // releases do nothing here.
    if (presentation().showsUpdatePill && contains(updatePillFrame(), {at.x(), at.y()}))
        services_.viewModel.send(NotchViewModel::OpenUpdateWindow{});
}

void ExpandedPanelContent::sendIfAny(const std::optional<NotchViewModel::Event>& event)
{
    if (event)
        services_.viewModel.send(*event);
}

}  // namespace zelmor
