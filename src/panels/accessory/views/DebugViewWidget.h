#pragma once

#include "notch/views/QtTextMeasurer.h"
#include "panels/accessory/DebugView.h"

#include <QButtonGroup>
#include <QLabel>
#include <QWidget>

namespace zelmor {

// The developer window's content, in the platform's standard fonts and controls: virtual now (its
// digits in the mono face the measurer hands out), the offset from real time, the jump buttons,
// the rate picker and "Reset". Its texts are read again once a second while it is shown, and at
// once after each button.
class DebugViewWidget final : public QWidget {
public:
    DebugViewWidget(const NotchViewModel& viewModel, AppClock& clock, const WallClock& realClock,
                    Executor& executor, const QtTextMeasurer& measurer, QWidget* parent = nullptr);

    const DebugView& view() const { return view_; }

    // Reads every text and the picker's selection afresh.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    DebugView view_;
    QLabel* virtualNow_;
    QLabel* offset_;
    QLabel* rate_;
    QButtonGroup* rates_;
};

}  // namespace zelmor
