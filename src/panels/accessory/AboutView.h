#pragma once

#include "core/AppBuildIdentity.h"

#include <functional>
#include <string>
#include <string_view>

namespace zelmor {

// What the about window shows and does: the product's name, its version line and two links to the
// maker's web site. Holds nothing; every read is made afresh. Main thread only.
class AboutView {
public:
    // Opens an address in the user's browser; the result is ignored.
    using LinkOpener = std::function<void(const std::string& url)>;

    explicit AboutView(LinkOpener openURL, const AppInfoDictionary& info = applicationInfo(),
                       const AppBuildIdentity& identity = AppBuildIdentity::shared());

    const std::string& displayName() const { return identity_.displayName; }
    // "Version 1.4 (27)", a missing or non-text value read as "—"; in a test build with a label,
    // "TEST BUILD • <label> • " before it.
    std::string versionText() const;

    // The maker's web-site domain (the first link's title), its home page and its privacy page.
    static std::string_view websiteDomain();
    static std::string homePage();
    static std::string privacyPage();

    // Hands an http or https address to the opener; anything else does nothing.
    void openLink(std::string_view address) const;

private:
    LinkOpener openURL_;
    const AppInfoDictionary& info_;
    const AppBuildIdentity& identity_;
};

}  // namespace zelmor
