/*
 * Turns the in-memory values into the JSON text of the defaults file and back. Encoding wraps each
 * value in a one-member object named after its variant alternative, with bytes as padded base64
 * and non-finite doubles as strings. Decoding reverses each of those steps per entry. Any
 * UserDefaultsFileError raised while decoding one entry, including a refusal by the caller's
 * check, only drops that entry. Only a document that fails to parse or lacks a "values" object
 * makes the whole decode throw.
 */
#include "platform/settings/UserDefaultsFileCodec.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace zelmor {

namespace {

using nlohmann::json;

// Kind names in the file; each entry is an object with one member named after its kind.
constexpr const char* stringKind = "string";
constexpr const char* integerKind = "integer";
constexpr const char* boolKind = "bool";
constexpr const char* doubleKind = "double";
constexpr const char* dateKind = "date";
constexpr const char* dataKind = "data";

// --- Base64 (RFC 4648, with padding) ---

constexpr const char* base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each three bytes form a 24-bit group read out as four six-bit indexes; a final group of count
// bytes yields count + 1 characters padded with '='. One byte 0x4D gives group 0x4D0000, indexes
// 19 and 16, so "TQ==".
std::string encodeBase64(const UserDefaultsData& data)
{
    std::string text;
    text.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < data.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, data.size() - i);
        std::uint32_t group = static_cast<std::uint32_t>(data[i]) << 16;
        if (count > 1)
            group |= static_cast<std::uint32_t>(data[i + 1]) << 8;
        if (count > 2)
            group |= data[i + 2];
        for (std::size_t j = 0; j < 4; ++j)
            text += j <= count ? base64Alphabet[(group >> (18 - 6 * j)) & 0x3F] : '=';
    }
    return text;
}

// '=' is accepted only in the last group, at position 3 or at positions 2 and 3 together. Each one
// shifts in six zero bits so the group stays 24 bits, and one or two padding characters drop the
// last one or two bytes.
UserDefaultsData decodeBase64(const std::string& text)
{
    if (text.size() % 4 != 0)
        throw UserDefaultsFileError("data is not base64");
    UserDefaultsData data;
    data.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t group = 0;
        int padding = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            const bool isLastGroup = i + 4 == text.size();
            if (c == '=' && isLastGroup && j >= 2 && (j == 3 || text[i + 3] == '=')) {
                ++padding;
                group <<= 6;
                continue;
            }
            const char* found = c != '\0' ? std::strchr(base64Alphabet, c) : nullptr;
            // A character after a '=' or outside the alphabet throws; '\0' is excluded first
            // because strchr would match the alphabet's terminator.
            if (!found || padding > 0)
                throw UserDefaultsFileError("data is not base64");
            group = (group << 6) | static_cast<std::uint32_t>(found - base64Alphabet);
        }
        data.push_back(static_cast<std::uint8_t>(group >> 16));
        if (padding < 2)
            data.push_back(static_cast<std::uint8_t>(group >> 8));
        if (padding < 1)
            data.push_back(static_cast<std::uint8_t>(group));
    }
    return data;
}

// --- Doubles, with the three values JSON lacks as text ---

json encodeDouble(double value)
{
    // NaN is tested first; the sign of an infinity picks "inf" or "-inf".
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    return value;
}

double decodeDouble(const json& value)
{
    // Any JSON number is accepted, so an integer like 3 under "double" or "date" reads as 3.0.
    if (value.is_number())
        return value.get<double>();
    if (value == "nan")
        return std::nan("");
    if (value == "inf")
        return HUGE_VAL;
    if (value == "-inf")
        return -HUGE_VAL;
    throw UserDefaultsFileError("not a number");
}

// --- Entries ---

json encodeValue(const UserDefaultsValue& value)
{
    struct Visitor {
        json operator()(const std::string& v) const { return {{stringKind, v}}; }
        json operator()(std::int64_t v) const { return {{integerKind, v}}; }
        json operator()(bool v) const { return {{boolKind, v}}; }
        json operator()(double v) const { return {{doubleKind, encodeDouble(v)}}; }
        json operator()(const UserDefaultsDate& v) const { return {{dateKind, encodeDouble(v.secondsSince1970)}}; }
        json operator()(const UserDefaultsData& v) const { return {{dataKind, encodeBase64(v)}}; }
    };
    return std::visit(Visitor{}, value);
}

UserDefaultsValue decodeValue(const json& entry)
{
    // Both the kind name and the JSON type must match; {"bool": 1} matches no branch and reaches
    // the final throw.
    if (!entry.is_object() || entry.size() != 1)
        throw UserDefaultsFileError("an entry is not an object with one member");
    const auto member = entry.begin();
    const std::string& kind = member.key();
    const json& value = member.value();
    if (kind == stringKind && value.is_string())
        return value.get<std::string>();
    if (kind == integerKind && value.is_number_integer()) {
        // The parser keeps non-negative integers as unsigned, and one above INT64_MAX would not
        // convert to the stored number, so it is refused here.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX)
            throw UserDefaultsFileError("an integer is too large");
        return value.get<std::int64_t>();
    }
    if (kind == boolKind && value.is_boolean())
        return value.get<bool>();
    if (kind == doubleKind)
        return decodeDouble(value);
    if (kind == dateKind)
        return UserDefaultsDate{decodeDouble(value)};
    if (kind == dataKind && value.is_string())
        return decodeBase64(value.get<std::string>());
    throw UserDefaultsFileError("an entry of kind \"" + kind + "\" cannot be read");
}

}  // namespace

// --- The file ---

DecodedUserDefaultsFile decodeUserDefaultsFile(std::string_view text, const UserDefaultsEntryCheck& check)
{
    json document;
    try {
        document = json::parse(text);
    } catch (const json::exception& failure) {
        // Parse errors are rethrown as UserDefaultsFileError so callers catch one type.
        throw UserDefaultsFileError(failure.what());
    }
    if (!document.is_object() || !document.contains("values") || !document["values"].is_object())
        throw UserDefaultsFileError("no \"values\" object");
    DecodedUserDefaultsFile decoded;
    for (const auto& [key, entry] : document["values"].items()) {
        // The try covers each entry alone, so one unreadable or refused entry is named in dropped
        // while the rest are kept. Entries come in key order because the parsed object is sorted
        // by key.
        try {
            auto value = decodeValue(entry);
            if (auto unusable = check ? check(key, value) : std::nullopt)
                throw UserDefaultsFileError(*unusable);
            decoded.values.emplace(key, std::move(value));
        } catch (const UserDefaultsFileError& failure) {
            decoded.dropped.push_back({key, failure.what()});
        }
    }
    return decoded;
}

std::string encodeUserDefaultsFile(const InMemoryUserDefaults::Values& values)
{
    json entries = json::object();
    for (const auto& [key, value] : values)
        entries[key] = encodeValue(value);
    const json document = {{"format", 1}, {"values", std::move(entries)}};
    // Strings are UTF-8; invalid sequences are stored as U+FFFD rather than failing the write.
    return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace zelmor
