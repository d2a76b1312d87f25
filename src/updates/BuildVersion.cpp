/*
 * Looks up CFBundleVersion in the info dictionary; an absent key and a non-text value both give
 * "0", indistinguishably.
 */
#include "updates/BuildVersion.h"

namespace zelmor {

std::string currentBuildVersion(const AppInfoDictionary& info)
{
    const auto found = info.find("CFBundleVersion");
    if (found == info.end())
        return "0";
    const auto* text = std::get_if<std::string>(&found->second);
    return text ? *text : "0";
}

}  // namespace zelmor
