/*
 * Checks an update feed body and turns it into an UpdateItem; every problem throws a feedFailed
 * UpdaterError through unusable.
 */
#include "platform/updates/UpdateFeed.h"

#include "platform/http/URLText.h"
#include "platform/json/JsonNesting.h"
#include "platform/updates/UpdaterError.h"
#include "platform/updates/VersionComparator.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace zelmor {

namespace {

using json = nlohmann::json;

[[noreturn]] void unusable(const std::string& reason)
{
    throw UpdaterError(UpdaterError::feedFailed, "The update feed is not usable: " + reason + ".");
}

// A missing optional key gives none, while a present key that is not text fails even when it is
// optional.
std::optional<std::string> text(const json& feed, const char* key, bool required)
{
    const auto found = feed.find(key);
    if (found == feed.end()) {
        if (required)
            unusable(std::string("\"") + key + "\" is missing");
        return std::nullopt;
    }
    if (!found->is_string())
        unusable(std::string("\"") + key + "\" is not text");
    return found->get<std::string>();
}

}  // namespace

UpdateItem decodeUpdateFeed(std::string_view body)
{
    if (body.size() > maximumUpdateFeedBytes)
        unusable("it is larger than " + std::to_string(maximumUpdateFeedBytes) + " bytes");
    // Size and nesting are checked before parsing, so the parser never sees an oversized or deeply
    // nested body.
    if (!isShallowEnoughJson(body))
        unusable("it nests deeper than " + std::to_string(maximumJsonNesting) + " levels");
    // Parsing runs with no callback and no exceptions, so a failure yields a discarded value.
    const json feed = json::parse(body, nullptr, false);
    if (feed.is_discarded())
        unusable("it is not JSON");
    if (!feed.is_object())
        unusable("it is not a JSON object");

    UpdateItem item;
    // The dereference holds because a required key never comes back as none.
    item.version = *text(feed, "version", true);
    if (!isNumericVersion(item.version))
        unusable("\"version\" is not a build number");
    item.downloadUrl = *text(feed, "downloadUrl", true);
    if (!isHttpUrl(item.downloadUrl))
        unusable("\"downloadUrl\" is not an http or https URL");
    // displayVersion falls back to the build number.
    item.displayVersion = text(feed, "displayVersion", false).value_or(item.version);
    return item;
}

}  // namespace zelmor
