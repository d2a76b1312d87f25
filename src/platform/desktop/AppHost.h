#pragma once

namespace zelmor {

// Whether the application shows as a regular application or only through its own windows.
enum class ActivationPolicy { regular, accessory };

// The application object. Main thread only.
class AppHost {
public:
    virtual ~AppHost() = default;

    // Brings the application and its windows forward.
    virtual void activate() = 0;
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
    // Asks the application to quit; it leaves its event loop on a later turn.
    virtual void terminate() = 0;
};

}  // namespace zelmor
