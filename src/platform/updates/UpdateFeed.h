#pragma once

#include "platform/updates/UpdateItem.h"

#include <string_view>

namespace zelmor {

// Reads our update feed: a JSON object
//   {"version": "28", "displayVersion": "1.5", "downloadUrl": "https://..."}
// "version" (numeric parts separated by dots) and "downloadUrl" (an http or https URL) are
// required; "displayVersion" is optional text. Other keys are ignored. Anything else throws an
// UpdaterError (feedFailed) whose description names what is wrong.
UpdateItem decodeUpdateFeed(std::string_view body);

}  // namespace zelmor
