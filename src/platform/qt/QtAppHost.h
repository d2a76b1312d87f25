#pragma once

#include "platform/desktop/AppHost.h"

namespace zelmor {

// The QApplication. Tool windows have no taskbar entry and the update window has one, so the
// activation policy is only recorded.
class QtAppHost final : public AppHost {
public:
    void activate() override;
    void setActivationPolicy(ActivationPolicy policy) override { policy_ = policy; }
    void terminate() override;

    ActivationPolicy activationPolicy() const { return policy_; }

private:
    ActivationPolicy policy_ = ActivationPolicy::accessory;
};

}  // namespace zelmor
