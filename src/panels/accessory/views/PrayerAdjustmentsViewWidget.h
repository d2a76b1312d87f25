#pragma once

#include "AccessoryCanvas.h"
#include "panels/accessory/PrayerAdjustmentsView.h"

namespace zelmor {

// The time adjustments window's content: loads the offsets each time it is shown, steps them, and
// saves on "Done" or the Return key.
class PrayerAdjustmentsViewWidget final : public AccessoryCanvas {
public:
    PrayerAdjustmentsViewWidget(PrayerAdjustmentsView view, const QtTextMeasurer& measurer, Executor& executor,
                                QWidget* parent = nullptr);

    const PrayerAdjustmentsView& view() const { return view_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void perform(const AccessoryAction& action);

    PrayerAdjustmentsView view_;
};

}  // namespace zelmor
