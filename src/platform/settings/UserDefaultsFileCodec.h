#pragma once

#include "platform/settings/InMemoryUserDefaults.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zelmor {

// The text of the user defaults file: {"format": 1, "values": {key: {kind: value}}}, where the
// kind is one of "string", "integer", "bool", "double", "date", "data" (base64). JSON has no NaN
// or infinity: those doubles and dates are the strings "nan", "inf" and "-inf".

// Raised when a file's text cannot be read as user defaults.
class UserDefaultsFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An entry of the file that could not be read, and why.
struct DroppedUserDefaultsEntry {
    std::string key;
    std::string reason;

    friend bool operator==(const DroppedUserDefaultsEntry&, const DroppedUserDefaultsEntry&) = default;
};

struct DecodedUserDefaultsFile {
    InMemoryUserDefaults::Values values;
    // In key order.
    std::vector<DroppedUserDefaultsEntry> dropped;
};

// Why a value that decoded is unusable under its key all the same (a number out of its range, say),
// or none when it is usable. The file knows kinds only; what a key may hold is its owner's.
using UserDefaultsEntryCheck =
    std::function<std::optional<std::string>(std::string_view key, const UserDefaultsValue& value)>;

// Every readable entry is kept; one that cannot be read, or that `check` refuses, is dropped and
// named. Throws UserDefaultsFileError only when the text is not JSON or holds no "values" object.
DecodedUserDefaultsFile decodeUserDefaultsFile(std::string_view text, const UserDefaultsEntryCheck& check = {});

// Never throws for want of a valid value: invalid UTF-8 in strings is written as U+FFFD.
std::string encodeUserDefaultsFile(const InMemoryUserDefaults::Values& values);

}  // namespace zelmor
