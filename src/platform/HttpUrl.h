#pragma once

#include <string_view>

namespace zelmor {

// True for an absolute "http" or "https" URL (the scheme in any case) with a host, and no space
// or control character anywhere. Everything else, such as "javascript:..." or "file:///...", is false.
bool isHttpUrl(std::string_view url);

}  // namespace zelmor
