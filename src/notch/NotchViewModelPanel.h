#pragma once

#include "NotchPanelModel.h"
#include "NotchViewModel.h"

namespace zelmor {

// The notch view model as the panel's window logic sees it. Main thread only.
class NotchViewModelPanel final : public NotchPanelModel {
public:
    // `model` outlives the adapter.
    explicit NotchViewModelPanel(NotchViewModel& model) : model_(model) {}

    const Observed<NotchState>& panelState() const override { return model_.state.observed(); }
    void send(NotchPanelEvent event) override;

private:
    NotchViewModel& model_;
};

}  // namespace zelmor
