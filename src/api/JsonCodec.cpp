/*
 * Backs the codec declared in JsonCodec.h: parsing answer text after a nesting check, writing
 * request bodies in a fixed pretty layout with its own recursive writer, and the non-template
 * decoders and throw helpers that decodeValue and decodeMember call. Each decode failure becomes a
 * DecodingError whose path is the member path built by appending, so its message names where in
 * the answer the value sat.
 */
#include "JsonCodec.h"

#include "platform/json/JsonNesting.h"

#include <cmath>
#include <limits>
#include <string>
#include <stdexcept>

namespace zelmor {

namespace {

std::string quoted(const std::string& text)
{
    // dump escapes the string on one line (indent -1); ensure_ascii false keeps non-ASCII as
    // UTF-8, and error_handler_t::replace turns invalid bytes into U+FFFD instead of throwing.
    std::string escaped = Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string result;
    result.reserve(escaped.size());
    for (char c : escaped) {
        // Each "/" gets a backslash, so "a/b" becomes "a\/b"; the escapes dump produces contain no
        // slash, so none is doubled.
        if (c == '/')
            result += '\\';
        result += c;
    }
    return result;
}

// Deeper values are refused: besides the stack, their indentation grows with the square of the depth.
constexpr int maximumWriteDepth = maximumJsonNesting;

void writeIndent(std::string& out, int depth)
{
    // Two spaces per level: depth 3 gives six spaces.
    out.append(std::size_t(depth) * 2, ' ');
}

void writeValue(const Json& value, int depth, std::string& out);

template <class Items, class WriteItem>
void writeContainer(const Items& items, char open, char close, int depth, std::string& out, WriteItem writeItem)
{
    out += open;
    if (!items.empty()) {
        bool first = true;
        for (const auto& item : items) {
            // Items start on a new line one level deeper; the closing bracket returns to the
            // container's own depth.
            out += first ? "\n" : ",\n";
            first = false;
            writeIndent(out, depth + 1);
            writeItem(item);
        }
        out += '\n';
        writeIndent(out, depth);
    }
    out += close;
}

void writeValue(const Json& value, int depth, std::string& out)
{
    // Checked before any output for this value; depth counts the containers entered, objects and
    // arrays alike.
    if (depth >= maximumWriteDepth)
        throw std::invalid_argument("JSON value nested deeper than " + std::to_string(maximumWriteDepth) + " levels");
    switch (value.type()) {
    case Json::value_t::object:
        // object_t is nlohmann's default std::map, so entries come out in sorted key order without
        // sorting here.
        writeContainer(value.get_ref<const Json::object_t&>(), '{', '}', depth, out, [&](const auto& entry) {
            out += quoted(entry.first);
            out += " : ";
            writeValue(entry.second, depth + 1, out);
        });
        break;
    case Json::value_t::array:
        writeContainer(value.get_ref<const Json::array_t&>(), '[', ']', depth, out,
                       [&](const Json& element) { writeValue(element, depth + 1, out); });
        break;
    case Json::value_t::string:
        out += quoted(value.get_ref<const std::string&>());
        break;
    default:
        // Numbers, booleans and null use the library's own text.
        out += value.dump();
        break;
    }
}

const char* jsonTypeName(const Json& value)
{
    return value.is_number() ? "a number" : value.is_string() ? "a string" : value.is_boolean() ? "a boolean"
         : value.is_object() ? "an object" : value.is_array() ? "an array" : "null";
}

[[noreturn]] void throwTypeMismatch(const Json& value, const CodingPath& path, std::string_view expected)
{
    throw DecodingError(DecodingError::Kind::typeMismatch, path,
                        "Expected " + std::string(expected) + " but found " + jsonTypeName(value) + " instead.");
}

[[noreturn]] void throwNumberDoesNotFit(const Json& value, const CodingPath& path)
{
    throw DecodingError(DecodingError::Kind::dataCorrupted, path,
                        "Parsed JSON number <" + value.dump() + "> does not fit in a 64-bit integer.");
}

}  // namespace

Json parseJSON(std::string_view text)
{
    // A deep text is refused before its tree is built: that tree takes many times its size.
    if (!isShallowEnoughJson(text))
        throw DecodingError(DecodingError::Kind::dataCorrupted, {},
                            "The given data nests deeper than " + std::to_string(maximumJsonNesting) + " levels.");
    // With exceptions off, bad text yields a discarded value, which is reported as dataCorrupted
    // at the top-level path.
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded())
        throw DecodingError(DecodingError::Kind::dataCorrupted, {}, "The given data was not valid JSON.");
    return value;
}

std::string writePrettyJSON(const Json& value)
{
    std::string out;
    writeValue(value, 0, out);
    return out;
}

namespace codec {

CodingPath appending(const CodingPath& path, std::string_view key)
{
    CodingPath longer = path;
    longer.emplace_back(key);
    return longer;
}

void requireObject(const Json& value, const CodingPath& path)
{
    // Null is reported as valueNotFound rather than a type mismatch, as for a required member that
    // is null.
    if (value.is_null())
        throwNullValue(path);
    if (!value.is_object())
        throwTypeMismatch(value, path, "an object");
}

std::string decodeString(const Json& value, const CodingPath& path)
{
    if (!value.is_string())
        throwTypeMismatch(value, path, "a string");
    return value.get_ref<const std::string&>();
}

bool decodeBool(const Json& value, const CodingPath& path)
{
    if (!value.is_boolean())
        throwTypeMismatch(value, path, "a boolean");
    return value.get<bool>();
}

std::int64_t decodeInteger(const Json& value, const CodingPath& path)
{
    // nlohmann stores non-negative integers as unsigned; above INT64_MAX, such as 2^63, they do
    // not fit.
    if (value.is_number_unsigned()) {
        auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            throwNumberDoesNotFit(value, path);
        return std::int64_t(unsignedValue);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float()) {
        // "5.0" is still five; a fraction, or a magnitude where doubles skip integers, is not an integer.
        // 2^53 itself is out: "9007199254740993.0" reads as that same double.
        constexpr double inexactFrom = 9'007'199'254'740'992.0;  // 2^53
        double number = value.get<double>();
        // For example 5.0 gives 5, 5.5 fails, and 9007199254740992.0 fails at the bound.
        if (std::trunc(number) != number || std::fabs(number) >= inexactFrom)
            throwNumberDoesNotFit(value, path);
        return std::int64_t(number);
    }
    // Strings, booleans, objects, arrays and null all end here as typeMismatch.
    throwTypeMismatch(value, path, "an integer");
}

double decodeDate(const Json& value, const CodingPath& path)
{
    // A non-string fails here as typeMismatch; a string the transcoder cannot read throws
    // DesktopLinkAPIError instead of DecodingError.
    return DesktopLinkDateTranscoder::decode(decodeString(value, path));
}

void throwMissingKey(const CodingPath& memberPath)
{
    // memberPath ends in the missing key, so back() names it; decodeMember passes a path that
    // appending has made non-empty.
    throw DecodingError(DecodingError::Kind::keyNotFound, memberPath,
                        "No value associated with key \"" + memberPath.back() + "\".");
}

void throwNullValue(const CodingPath& memberPath)
{
    throw DecodingError(DecodingError::Kind::valueNotFound, memberPath, "Expected a value but found null instead.");
}

void throwOutsideValueSet(const CodingPath& path, std::string_view raw)
{
    throw DecodingError(DecodingError::Kind::dataCorrupted, path,
                        "Cannot initialize the value set from invalid string value \"" + std::string(raw) + "\".");
}

}  // namespace codec

}  // namespace zelmor
