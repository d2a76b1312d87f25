#pragma once

#include "platform/updates/UpdateItem.h"

#include <cstddef>
#include <string_view>

namespace zelmor {

// The largest feed read. The feed is three short fields, well under a kilobyte; this leaves room
// for keys a later feed may add, while what a feed this size parses into stays small.
inline constexpr std::size_t maximumUpdateFeedBytes = 64 << 10;

// Reads our update feed: a JSON object
//   {"version": "28", "displayVersion": "1.5", "downloadUrl": "https://..."}
// "version" (numeric parts separated by dots) and "downloadUrl" (an http or https URL) are
// required; "displayVersion" is optional text. Other keys are ignored. Anything else throws an
// UpdaterError (feedFailed) whose description names what is wrong; a body larger than
// maximumUpdateFeedBytes, or nested deeper than maximumJsonNesting, is refused before it is parsed.
UpdateItem decodeUpdateFeed(std::string_view body);

}  // namespace zelmor
