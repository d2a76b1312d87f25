#pragma once

#include "Executor.h"
#include "Observed.h"

#include <utility>

namespace zelmor {

// Tests that must put a model into a state no event reaches declare this (tests/support); no
// production code defines it.
template <class Owner>
struct ObservedFieldWriter;

// An observable field of `Owner`: outside code reads and observes it, only `Owner` writes it.
// Notifies as `Observed` does.
template <class Owner, class T>
class ObservedField {
public:
    ObservedField(const ObservedField&) = delete;
    ObservedField& operator=(const ObservedField&) = delete;

    const T& get() const { return observed_.get(); }
    const T& operator*() const { return observed_.get(); }
    const T* operator->() const { return &observed_.get(); }
    // Observing leaves the value as it is, so any reader may do it.
    [[nodiscard]] Subscription observe(typename Observed<T>::Observer observer) const
    {
        return observed_.observe(std::move(observer));
    }
    // For code that takes any read-only observable of a T.
    const Observed<T>& observed() const { return observed_; }

private:
    friend Owner;
    friend struct ObservedFieldWriter<Owner>;

    ObservedField(Executor& executor, T initial) : observed_(executor, std::move(initial)) {}
    void set(T value) { observed_.set(std::move(value)); }
    template <class Mutate>
    void update(Mutate&& mutate)
    {
        observed_.update(std::forward<Mutate>(mutate));
    }

    Observed<T> observed_;
};

}  // namespace zelmor
