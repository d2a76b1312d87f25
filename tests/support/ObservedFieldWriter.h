#pragma once

#include "async/ObservedField.h"

#include <utility>

namespace zelmor {

// Writes a model's field directly, for tests that need a state no event reaches.
template <class Owner>
struct ObservedFieldWriter {
    template <class T, class Value>
    static void set(ObservedField<Owner, T>& field, Value&& value)
    {
        field.set(T(std::forward<Value>(value)));
    }
};

}  // namespace zelmor
