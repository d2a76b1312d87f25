/*
 * Builds the developer window's widgets around a DebugView. These are labels for virtual now, the
 * offset and the rate, jump buttons split over two rows, a checkable rate picker and a reset
 * button. Each button's action goes through refreshAfter, so the texts update as soon as it has
 * run. showEvent starts the DebugView timeline with refresh as its tick, and hideEvent stops it,
 * so the labels are read again on the timeline only while the widget is shown. refresh() also
 * checks the picker segment whose rate equals the clock's rate.
 */
#include "DebugViewWidget.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace zelmor {

namespace {

// The system font at `pointDelta` points from the default, `weight` heavy: the text styles.
QFont textStyle(int pointDelta, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // The delta is added to the platform's default size: a default of 10 pt with a delta of 6
    // gives a 16 pt title.
    font.setPointSizeF(font.pointSizeF() + pointDelta);
    font.setWeight(weight);
    return font;
}

QLabel* label(const QString& text, const QFont& font, bool secondary, QWidget* parent)
{
    auto* result = new QLabel(text, parent);
    result->setFont(font);
    // Secondary text is white at alpha 140 out of 255.
    if (secondary)
        result->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 140);"));
    return result;
}

QLabel* label(const QString& text, int pointDelta, QFont::Weight weight, bool secondary, QWidget* parent)
{
    return label(text, textStyle(pointDelta, weight), secondary, parent);
}

// The virtual time's line at the title size, in the mono face: its digits stand still as it counts.
QFont virtualNowFont(const QtTextMeasurer& measurer)
{
    // The mono face takes the pixel size of the system font at title size (3 points over the
    // default).
    return measurer.font({FontName::favoritMonoBook, QFontInfo(textStyle(3, QFont::Normal)).pixelSize()});
}

QPushButton* button(const QString& title, QWidget* parent, std::function<void()> action)
{
    // As wide as its title, as a standard button is: Qt's styles give every text button 80 px at
    // least, and the row of day jumps then cut its two long titles to fit the window.
    constexpr int titleInsets = 16;
    auto* result = new QPushButton(title, parent);
    // Fixed width = the title's advance rounded up, plus 16 px for the insets.
    result->setFixedWidth(int(std::ceil(QFontMetricsF(result->font()).horizontalAdvance(title))) + titleInsets);
    // Using `parent` as the context object ties the connection to the parent's lifetime.
    QObject::connect(result, &QPushButton::clicked, parent, std::move(action));
    return result;
}

}  // namespace

DebugViewWidget::DebugViewWidget(const NotchViewModel& viewModel, AppClock& clock, const WallClock& realClock,
                                 Executor& executor, const QtTextMeasurer& measurer, QWidget* parent)
    : QWidget(parent), view_(viewModel, clock, realClock, executor)
{
    setFixedWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(label(QStringLiteral("Debug"), 6, QFont::DemiBold, false, this));
    column->addWidget(label(QStringLiteral("Time Travel"), 1, QFont::DemiBold, false, this));

    auto* now = new QVBoxLayout;
    now->setSpacing(5);
    now->addWidget(label(QStringLiteral("Virtual now"), -2, QFont::Normal, true, this));
    // Starts empty; refresh() fills it.
    virtualNow_ = label({}, virtualNowFont(measurer), false, this);
    now->addWidget(virtualNow_);
    column->addLayout(now);
    offset_ = label({}, 0, QFont::Normal, true, this);
    column->addWidget(offset_);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    auto* jump = new QVBoxLayout;
    jump->setSpacing(8);
    jump->addWidget(label(QStringLiteral("Jump"), 1, QFont::DemiBold, false, this));
    // Wraps a step so that refresh() runs right after it and the labels show its effect.
    const auto refreshAfter = [this](std::function<void()> step) {
        return [this, step = std::move(step)] {
            step();
            refresh();
        };
    };
    auto* shortJumps = new QHBoxLayout;
    auto* dayJumps = new QHBoxLayout;
    for (const DebugView::Jump& entry : DebugView::jumps()) {
        // Jumps shorter than a day (86400 s) in either direction go in the first row: -3600 goes
        // there, while 86400 goes in the day row.
        QHBoxLayout* row = std::abs(entry.seconds) < 86400 ? shortJumps : dayJumps;
        row->addWidget(button(QString::fromUtf8(entry.title.data(), static_cast<qsizetype>(entry.title.size())), this,
                              refreshAfter([this, seconds = entry.seconds] { view_.clock().advance(seconds); })));
    }
    // The two reminder jumps follow the day jumps in the second row.
    dayJumps->addWidget(button(QStringLiteral("Before next reminder"), this,
                               refreshAfter([this] { view_.jumpBeforeNextReminder(); })));
    dayJumps->addWidget(button(QStringLiteral("Before sticky reminder"), this,
                               refreshAfter([this] { view_.jumpBeforeStickyReminder(); })));
    // The trailing stretches keep each row of buttons packed to the left.
    shortJumps->addStretch();
    dayJumps->addStretch();
    jump->addLayout(shortJumps);
    jump->addLayout(dayJumps);
    column->addLayout(jump);

    auto* rate = new QVBoxLayout;
    rate->setSpacing(8);
    rate->addWidget(label(QStringLiteral("Rate"), 1, QFont::DemiBold, false, this));
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    rates_ = new QButtonGroup(this);
    // Each button's id equals its position in DebugView::rates(); idClicked relies on this to
    // index back into that list.
    int index = 0;
    for (const AppClock::Rate& choice : DebugView::rates()) {
        auto* segment = new QPushButton(QString::fromStdString(choice.label), this);
        segment->setCheckable(true);
        rates_->addButton(segment, index++);
        segments->addWidget(segment);
    }
    connect(rates_, &QButtonGroup::idClicked, this, [this](int id) {
        view_.clock().setRate(DebugView::rates()[static_cast<std::size_t>(id)]);
        refresh();
    });
    rate->addLayout(segments);
    column->addLayout(rate);

    auto* footer = new QHBoxLayout;
    rate_ = label({}, 0, QFont::Normal, true, this);
    footer->addWidget(rate_);
    footer->addStretch();
    footer->addWidget(button(QStringLiteral("Reset"), this, refreshAfter([this] { view_.clock().reset(); })));
    column->addLayout(footer);
    // The labels are filled once here, before the first show.
    refresh();
}

void DebugViewWidget::refresh()
{
    virtualNow_->setText(QString::fromStdString(view_.virtualNowText()));
    offset_->setText(QString::fromStdString(view_.offsetDescription()));
    rate_->setText(QString::fromStdString(view_.currentRateText()));
    const auto& choices = DebugView::rates();
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // A segment is checked when its rate equals the clock's current rate.
        if (QAbstractButton* segment = rates_->button(static_cast<int>(i)))
            segment->setChecked(choices[i] == view_.clock().rate.get());
    }
}

void DebugViewWidget::showEvent(QShowEvent* event)
{
    // The timeline is started on each show and stopped on each hide.
    view_.startTimeline([this] { refresh(); });
    refresh();
    QWidget::showEvent(event);
}

void DebugViewWidget::hideEvent(QHideEvent* event)
{
    // Stops the ticks, so refresh() does not run while the window is hidden.
    view_.stopTimeline();
    QWidget::hideEvent(event);
}

}  // namespace zelmor
