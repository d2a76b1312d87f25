#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelmor {

// Whether `text` can be used as a URL: absolute, with a scheme and a host ("scheme://host..."),
// and without spaces or control characters anywhere. The one test every configured or received
// URL passes before it is used.
bool parsesAsURL(std::string_view text);

// A URL that parses and whose host is in the reserved top-level domain "invalid" (any case, a
// trailing dot allowed): the build's placeholder for a service that is not configured. Nothing
// connects to it, and no name lookup is made for it.
bool isPlaceholderURL(std::string_view url);

// A URL that parses as above with the scheme "http" or "https" (in any case): what may be opened
// in the browser or fetched. "javascript:...", "file:///..." and the like are refused.
bool isHttpUrl(std::string_view url);

// A service's address with an environment variable's override: `overridden` when it is set to a
// non-empty http or https URL (isHttpUrl), else `builtIn`. The rule of every such variable.
std::string overriddenHttpUrl(std::optional<std::string_view> overridden, std::string_view builtIn);

// Whether overriddenHttpUrl passes over `overridden` although it was meant to count: it is set and
// not empty (an empty variable stands for an unset one), but not an http or https URL.
bool isIgnoredOverride(std::optional<std::string_view> overridden);

// `base` without its query and fragment, then "/" and `path`, with exactly one "/" between them
// whatever either side brings: ("https://h/api/", "/v1") gives "https://h/api/v1".
std::string appendingPathComponents(std::string_view base, std::string_view path);

}  // namespace zelmor
