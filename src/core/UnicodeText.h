#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelmor {

// `text` without the Unicode white space (line breaks included) at either end.
std::string_view trimmingWhitespace(std::string_view text);
// `text` without the spaces and tabs at either end; line breaks stay.
std::string_view trimmingSpaces(std::string_view text);
// `text` in upper case by the root locale's rules.
std::string upperCased(std::string_view text);
// `text` in lower case by the root locale's rules, in every script.
std::string lowerCased(std::string_view text);
// `text` cut after `maximumCharacters` code points, with "…" in place of the rest; shorter text
// stays as it is. Bytes that are not UTF-8 are kept as they are, a malformed sequence counting as
// one character.
std::string shortenedText(std::string_view text, std::size_t maximumCharacters);

}  // namespace zelmor
