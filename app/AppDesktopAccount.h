#pragma once

#include "AppComponents.h"
#include "link/DesktopAccountViewModel.h"

#include <memory>

namespace zelmor {

// The account model as the application delegate wires it: the model's own operations and its
// two callbacks, passed through. The model may outlive this adapter (the account panel keeps it),
// so the adapter takes its callbacks back when it goes. Main thread only.
class AppDesktopAccount final : public AppAccountModel {
public:
    explicit AppDesktopAccount(std::shared_ptr<DesktopAccountViewModel> model);
    ~AppDesktopAccount() override;
    AppDesktopAccount(const AppDesktopAccount&) = delete;
    AppDesktopAccount& operator=(const AppDesktopAccount&) = delete;

    bool isLinked() const override { return model_->isLinked(); }
    void raiseGeneration() override { model_->raiseGeneration(); }
    void queuePreferenceSync() override { model_->queuePreferenceSync(); }
    Task<void> signOut() override { return model_->signOut(); }
    Task<void> refreshStatus(StatusRefreshOptions options) override { return model_->refreshStatus(options); }
    // The developer-tools gate for the current status.
    bool canUseDebugTools() const override;
    Task<void> start() override { return model_->start(); }
    void stop() override { model_->stop(); }
    void restartRealtime() override { model_->restartRealtime(); }

    DesktopAccountViewModel& model() const { return *model_; }

private:
    std::shared_ptr<DesktopAccountViewModel> model_;
};

}  // namespace zelmor
