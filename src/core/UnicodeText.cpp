/*
 * Trims, case-maps and shortens UTF-8 text through ICU. Both trims share one scan that walks code
 * points inward from each end. Case mapping round-trips through a UnicodeString with the root
 * locale. Shortening counts code points and appends an ellipsis when any are cut.
 */
#include "core/UnicodeText.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace zelmor {

namespace {

template <class IsTrimmed>
std::string_view trimming(std::string_view text, IsTrimmed isTrimmed)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t start = 0;
    while (start < length) {
        std::int32_t next = start;
        UChar32 character;
        U8_NEXT(bytes, next, length, character);
        // A malformed sequence gives a negative character and stops the trim there, so invalid
        // bytes at an end are kept.
        if (character < 0 || !isTrimmed(character))
            break;
        start = next;
    }
    std::int32_t end = length;
    while (end > start) {
        std::int32_t previous = end;
        UChar32 character;
        // The backward walk never passes `start`, so a fully trimmed text gives an empty view.
        U8_PREV(bytes, start, previous, character);
        if (character < 0 || !isTrimmed(character))
            break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

}  // namespace

std::string_view trimmingWhitespace(std::string_view text)
{
    return trimming(text, [](UChar32 character) { return bool(u_isUWhiteSpace(character)); });
}

std::string_view trimmingSpaces(std::string_view text)
{
    return trimming(text, [](UChar32 character) {
        // Line breaks and other control characters are neither a tab nor a space separator, so
        // they are never trimmed.
        return character == '\t' || u_charType(character) == U_SPACE_SEPARATOR;
    });
}

std::string upperCased(std::string_view text)
{
    std::string result;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toUpper(icu::Locale::getRoot())
        .toUTF8String(result);
    return result;
}

std::string lowerCased(std::string_view text)
{
    std::string result;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(result);
    return result;
}

std::string shortenedText(std::string_view text, std::size_t maximumCharacters)
{
    // Every character takes a byte at least.
    if (text.size() <= maximumCharacters)
        return std::string(text);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // The UTF-8 macros take 32-bit indices, so text longer than INT32_MAX bytes is counted only up
    // to that bound.
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    std::int32_t end = 0;
    for (std::size_t count = 0; count < maximumCharacters && end < length; ++count)
        U8_FWD_1(bytes, end, length);
    // The walk can reach the end before the count runs out: "éé" with a maximum of 3 is 4 bytes,
    // so the byte check fails, but its 2 code points end at byte 4 and the text is returned whole.
    if (end == static_cast<std::int32_t>(text.size()))
        return std::string(text);
    return std::string(text.substr(0, static_cast<std::size_t>(end))) + "\u2026";
}

}  // namespace zelmor
