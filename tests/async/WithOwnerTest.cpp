#include "async/WithOwner.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using namespace zelmor;

namespace {

struct Owner {
    std::string name = "owner";
    int pokes = 0;
    void poke() { ++pokes; }
};

}  // namespace

TEST(WithOwner, RunsTheStepWithALiveOwnerAndHandsBackItsResult)
{
    const auto owner = std::make_shared<Owner>();
    const std::weak_ptr<Owner> weak = owner;

    EXPECT_EQ(withOwner(weak, [](Owner& o) { return o.name + "!"; }), std::optional<std::string>("owner!"));
    EXPECT_EQ(withOwner(weak, &Owner::name), std::optional<std::string>("owner"));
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
    auto owner = std::make_shared<Owner>();
    const std::weak_ptr<Owner> weak = owner;
    const auto name = withOwner(weak, [&](Owner& o) {
        owner.reset();  // the step lets go of the last other reference
        return o.name;
    });
    EXPECT_EQ(name, std::optional<std::string>("owner"));
    EXPECT_TRUE(weak.expired());
}
