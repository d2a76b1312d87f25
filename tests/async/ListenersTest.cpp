/*
 * Tests Listeners, a list of callbacks each kept alive by the Subscription that add returns: a
 * call goes to every live subscription in the order added, resetting a Subscription or calling
 * clear removes callbacks even in the middle of a call, and the list and its subscriptions may be
 * destroyed in either order, also from inside a callback.
 */
#include "async/Listeners.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelmor {
namespace {

TEST(Listeners, CallsEveryListenerInTheOrderAddedWithTheArguments)
{
    Listeners<int, std::string> listeners;
    std::vector<std::string> heard;
    // The returned subscriptions are held in variables; the tests below show that a reset
    // subscription is no longer called.
    auto first = listeners.add([&](int n, const std::string& s) { heard.push_back("first " + std::to_string(n) + s); });
    auto second = listeners.add([&](int n, const std::string& s) { heard.push_back("second " + std::to_string(n) + s); });
    listeners.call(7, "a");
    EXPECT_EQ(heard, (std::vector<std::string>{"first 7a", "second 7a"}));
}

TEST(Listeners, IsEmptyWithoutALiveSubscription)
{
    Listeners<> listeners;
    EXPECT_TRUE(listeners.empty());
    auto subscription = listeners.add([] {});
    EXPECT_FALSE(listeners.empty());
    subscription.reset();
    EXPECT_TRUE(listeners.empty());
}

TEST(Listeners, AnEndedSubscriptionIsNotCalledAlsoWhenItEndsDuringACall)
{
    Listeners<> listeners;
    std::vector<std::string> heard;
    Subscription second;
    auto first = listeners.add([&] {
        heard.push_back("first");
        // Resetting second during the call skips it, while third, added later, is still reached.
        second.reset();
    });
    second = listeners.add([&] { heard.push_back("second"); });
    auto third = listeners.add([&] { heard.push_back("third"); });
    listeners.call();
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "third"}));
}

TEST(Listeners, AListenerMayEndItsOwnSubscriptionAndTheListenersWhileCalled)
{
    auto owner = std::make_optional<Listeners<>>();
    int calls = 0;
    Subscription own;
    own = owner->add([&] {
        ++calls;
        own.reset();   // destroys this very callback's stored copy
        // Once the list itself is gone the ongoing call reaches no further listener, so after
        // never runs.
        owner.reset(); // and the listeners themselves
    });
    auto after = owner->add([&] { ++calls; });
    owner->call();
    EXPECT_EQ(calls, 1) << "gone listeners call no one after";
}

TEST(Listeners, ClearEndsEverySubscriptionAlsoDuringACall)
{
    Listeners<> listeners;
    int calls = 0;
    auto first = listeners.add([&] {
        ++calls;
        // Clearing from inside the first callback stops second in this call and every later call.
        listeners.clear();
    });
    auto second = listeners.add([&] { ++calls; });
    listeners.call();
    listeners.call();
    EXPECT_EQ(calls, 1);
}

TEST(Listeners, ASubscriptionMayOutliveTheListeners)
{
    Subscription kept;
    {
        Listeners<> listeners;
        kept = listeners.add([] {});
    }
    // Resetting a subscription whose list is already destroyed has to be harmless.
    kept.reset();  // ends nothing, crashes nothing
}

}  // namespace
}  // namespace zelmor
