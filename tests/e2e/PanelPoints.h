#pragma once

#include "notch/NotchState.h"
#include "notch/views/QtTextMeasurer.h"
#include "notch/views/State3PageLayout.h"
#include "platform/qt/FontRegistry.h"
#include "support/CapturingLogSink.h"

#include <QPoint>
#include <QRect>

namespace zelmor::e2e {

// Where the notch panel draws its controls and texts on the test's screen, from the views' own
// layout functions measured in the fonts the application draws with. Needs a QGuiApplication.
class PanelPoints {
public:
    // For the notch of the primary screen.
    PanelPoints();
    // For the notch of the application's screen that lies at `screen` on the test's display (its
    // pixels), the application drawing at `scale`, below a bar `barHeight` high (display pixels) at
    // the screen's top: every rectangle and point below is in the display's pixels.
    PanelPoints(const QRect& screen, double scale, int barHeight = 0);

    // The panel window: the expanded shape fills it; the pill hangs from its top centre.
    QRect panel() const;
    // The pill at rest.
    QRect idlePill() const { return pill(NotchState::idle); }
    // The pill in its hover form (also a sticky reminder's form).
    QRect hoverPill() const { return pill(NotchState::hover); }
    // The band of the hover form's second line, between the pill's side paddings.
    QRect hoverPillLine() const;
    QPoint hoverPillCentre() const { return hoverPill().center(); }
    // The still at the leading edge of the pill at rest.
    QRect idlePillArtwork() const;

    // The expanded panel's header.
    QPoint nowTab() const;
    QPoint allPrayersTab() const;
    // The "…" button; the settings menu opens at its lower left corner.
    QRect ellipsisButton() const;
    // The first page: the headline (the current prayer) left of the artwork, and "I prayed" while a
    // sticky reminder asks for it.
    QRect headline() const;
    QPoint prayedButton() const;
    QRect prayedLabel() const;
    // The detail page's first row (Fajr, not the current prayer): its name and its time.
    QRect firstDetailRow() const;

private:
    QRect pill(NotchState state) const;
    // A point in the application's logical pixels, on the display.
    QPoint onDisplay(double x, double y) const;
    QPoint inPanel(double x, double y) const;
    QRect inPanel(const Rect& rect) const;
    Rect pages() const;
    // The first page while a sticky reminder before Dhuhr asks "I prayed Fajr".
    State3PageLayout stickyPage() const;

    CapturingLogSink log_;
    FontRegistry fonts_{log_};
    QtTextMeasurer measurer_{fonts_};
    QPoint origin_;  // the screen's, the same in both pixels
    double scale_;
    QRect panel_;  // logical
};

// Whether the expanded panel shows: its shape fills the window, dark at both sides, where the pill
// never reaches.
bool panelShown(const PanelPoints& points);

// Brings the pointer onto the pill from below, as a hand would, and clicks until the panel
// opens. A click the window lets through before the pointer monitor has seen the hand does
// nothing, so the hand keeps moving a pixel to and fro.
bool openPanel(const PanelPoints& points);

}  // namespace zelmor::e2e
