#include "AppDesktopAccount.h"

#include "panels/accessory/DebugToolsGate.h"

namespace zelmor {

AppDesktopAccount::AppDesktopAccount(std::shared_ptr<DesktopAccountViewModel> model) : model_(std::move(model))
{
    // The delegate sets its callbacks on this object; the model reaches them through it.
    model_->onStatusChanged = [this] {
        if (onStatusChanged)
            onStatusChanged();
    };
    model_->onRemotePreferencesApplied = [this] {
        if (onRemotePreferencesApplied)
            onRemotePreferencesApplied();
    };
}

AppDesktopAccount::~AppDesktopAccount()
{
    model_->onStatusChanged = nullptr;
    model_->onRemotePreferencesApplied = nullptr;
}

bool AppDesktopAccount::canUseDebugTools() const
{
    return zelmor::canUseDebugTools(model_->status.get());
}

}  // namespace zelmor
