#pragma once

#include <string_view>

namespace zelmor {

// The deepest nesting of containers (arrays and objects, the outermost included) that JSON we
// read or write may have; nothing we exchange comes near it. Whatever walks a value recursively
// (a copy, a dump, a comparison) needs stack in proportion to its depth, and the tree of a deeply
// nested text takes many times the memory of the text itself.
inline constexpr int maximumJsonNesting = 512;

// Whether `text`, read as JSON, nests at most `maximumJsonNesting` containers: asked before a
// parse, it builds nothing. Brackets inside strings do not count; for text that is not JSON the
// answer does not matter, since the parser refuses it anyway.
bool isShallowEnoughJson(std::string_view text);

}  // namespace zelmor
