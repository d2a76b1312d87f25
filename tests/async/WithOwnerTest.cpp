/*
 * Tests for withOwner. It locks a weak_ptr and runs one step with the owner: a callable, a data
 * member pointer or a member function pointer. For a value-returning step it returns that value in
 * a std::optional, and for a void step it returns a truth value. When the owner is gone, nothing
 * runs and the result is empty or false. The locked reference lasts for the whole step, and an
 * exception from the step reaches the caller after the lock is released.
 */
#include "async/WithOwner.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

using namespace zelmor;

namespace {

struct Owner {
    std::string name = "owner";
    int pokes = 0;
    // When set, the destructor records destruction here so a test can see when the Owner actually
    // dies.
    bool* destroyed = nullptr;  // set by the destructor, when given
    void poke() { ++pokes; }
    ~Owner()
    {
        if (destroyed)
            *destroyed = true;
    }
};

}  // namespace

TEST(WithOwner, RunsTheStepWithALiveOwnerAndHandsBackItsResult)
{
    const auto owner = std::make_shared<Owner>();
    const std::weak_ptr<Owner> weak = owner;

    EXPECT_EQ(withOwner(weak, [](Owner& o) { return o.name + "!"; }), std::optional<std::string>("owner!"));
    // A data member pointer yields a copy of that field in the optional.
    EXPECT_EQ(withOwner(weak, &Owner::name), std::optional<std::string>("owner"));
    // A void step, here a member function, yields true when it ran.
    EXPECT_TRUE(withOwner(weak, &Owner::poke));
    EXPECT_TRUE(withOwner(weak, [](Owner& o) { o.poke(); }));
    EXPECT_EQ(owner->pokes, 2);
}

TEST(WithOwner, RunsNothingOnceTheOwnerIsGone)
{
    std::weak_ptr<Owner> weak;
    {
        const auto owner = std::make_shared<Owner>();
        weak = owner;
    }
    bool ran = false;
    EXPECT_EQ(withOwner(weak, [&](Owner& o) { ran = true; return o.name; }), std::nullopt);
    EXPECT_EQ(withOwner(weak, &Owner::name), std::nullopt);
    EXPECT_FALSE(withOwner(weak, [&](Owner&) { ran = true; }));
    EXPECT_FALSE(ran);
}

TEST(WithOwner, KeepsTheOwnerForTheWholeStep)
{
    bool destroyed = false;
    auto owner = std::make_shared<Owner>();
    owner->destroyed = &destroyed;
    const std::weak_ptr<Owner> weak = owner;
    const auto name = withOwner(weak, [&](Owner& o) {
        // The step drops the test's own reference. Only the reference locked by withOwner keeps
        // the owner alive now.
        owner.reset();  // the step lets go of the last other reference
        EXPECT_FALSE(destroyed) << "the owner lives until the step returns";
        return o.name;
    });
    EXPECT_EQ(name, std::optional<std::string>("owner"));
    // The owner dies as soon as withOwner returns and releases its locked reference.
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(weak.expired());
}

TEST(WithOwner, WhatTheStepThrowsReachesTheCallerAndTheOwnerIsLetGo)
{
    auto owner = std::make_shared<Owner>();
    const std::weak_ptr<Owner> weak = owner;
    EXPECT_THROW(withOwner(weak, [](Owner&) -> int { throw std::runtime_error("refused"); }), std::runtime_error);
    // A use count of 1 shows that the locked reference was released when the step threw.
    EXPECT_EQ(owner.use_count(), 1);
}
