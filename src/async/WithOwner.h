#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace zelmor {

// How a task or a callback takes up its weakly held owner again after a wait: runs `step` with the
// owner while it lives and hands back what the step returned, in an optional; once the owner is
// gone, runs nothing and hands back an empty optional (for a step that returns nothing: whether it
// ran). The owner is held for the step only, never across a wait. `step` may be a callable taking
// `Owner&`, a member function without arguments, or a data member (copied out). What the step
// throws propagates, the owner let go. A task the step makes is awaited without the owner held:
// it may reach the owner only weakly (a static coroutine taking `weak`), never through `this`.
//
//     const auto client = withOwner(weak, &Model::client_);
//     if (!client)
//         co_return;  // gone: nothing to do
//     co_await (*client)->request();
//     withOwner(weak, [&](Model& model) { model.take(answer); });
template <class Owner, class Step>
auto withOwner(const std::weak_ptr<Owner>& weak, Step&& step)
{
    using Result = std::invoke_result_t<Step, Owner&>;
    const std::shared_ptr<Owner> owner = weak.lock();
    if constexpr (std::is_void_v<Result>) {
        if (!owner)
            return false;
        std::invoke(std::forward<Step>(step), *owner);
        return true;
    } else {
        using Value = std::remove_cvref_t<Result>;
        if (!owner)
            return std::optional<Value>();
        return std::optional<Value>(std::invoke(std::forward<Step>(step), *owner));
    }
}

}  // namespace zelmor
