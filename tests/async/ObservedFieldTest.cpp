/*
 * Tests for ObservedField, a field whose write operations are open only to the owner class named
 * as its first template argument. Outside code can read the field through a const reference,
 * dereference it, and observe it, either directly or through the underlying Observed returned by
 * observed(). Observers run on a later executor turn with the value current at that time.
 * ObservedFieldWriter gives tests write access on behalf of the owner.
 */
#include "async/ManualExecutor.h"
#include "async/ObservedField.h"
#include "support/ObservedFieldWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelmor {
namespace {

// The owner class: only its own member functions write to its fields.
class Counter {
public:
    explicit Counter(Executor& executor) : count(executor, 0), label(executor, "none") {}

    void increment()
    {
        // Each increment mutates the count in place and overwrites the label, so two calls leave
        // the count at 2.
        count.update([](int& value) { ++value; });
        label.set("counted");
    }

    ObservedField<Counter, int> count;
    ObservedField<Counter, std::string> label;
};

// Each concept is true only when the expression compiles from outside the owner, so a false result
// means the member is not accessible.
template <class Field>
concept WritableFromOutside = requires(Field& field) { field.set(0); };
template <class Field>
concept UpdatableFromOutside = requires(Field& field) { field.update([](int&) {}); };

TEST(ObservedField, OnlyTheOwnerWrites)
{
    static_assert(!WritableFromOutside<ObservedField<Counter, int>>);
    static_assert(!UpdatableFromOutside<ObservedField<Counter, int>>);
    // If this assertion fails, the concept itself is not detecting a public set(), and the two
    // negative assertions above prove nothing.
    static_assert(WritableFromOutside<Observed<int>>, "the check itself must see a public set()");
}

TEST(ObservedField, OutsideCodeReadsAndObservesThroughAConstReference)
{
    ManualExecutor executor;
    Counter counter(executor);
    const Counter& reader = counter;
    std::vector<int> seen;
    const auto subscription = reader.count.observe([&](const int& value) { seen.push_back(value); });
    // Both observers are notified once, in the order they subscribed, with the final value 2. That
    // order gives {2, -2}.
    const auto viaObserved = reader.count.observed().observe([&](const int& value) { seen.push_back(-value); });

    counter.increment();
    counter.increment();
    EXPECT_EQ(reader.count.get(), 2);
    EXPECT_EQ(*reader.label, "counted");
    // The arrow operator reaches members of the stored std::string, and "counted" has 7
    // characters.
    EXPECT_EQ(reader.label->size(), 7u);
    EXPECT_TRUE(seen.empty()) << "observers run on a later turn";
    executor.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{2, -2}));
}

TEST(ObservedField, ATestOnlyWriterSetsAndNotifies)
{
    ManualExecutor executor;
    Counter counter(executor);
    std::vector<std::string> seen;
    const auto subscription = counter.label.observe([&](const std::string& value) { seen.push_back(value); });

    // The writer is keyed on Counter and writes as if it were the owner. The notification still
    // arrives only on the next turn.
    ObservedFieldWriter<Counter>::set(counter.label, "written");
    executor.runUntilIdle();
    EXPECT_EQ(seen, std::vector<std::string>{"written"});
}

}  // namespace
}  // namespace zelmor
