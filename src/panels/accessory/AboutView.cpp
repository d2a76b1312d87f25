/*
 * Supplies the about window's text and links: version strings read from the app's info dictionary,
 * addresses built from the build-time web-site domain, and an opener limited to web addresses.
 */
#include "AboutView.h"

#include "platform/http/URLText.h"

namespace zelmor {

namespace {

// A missing key and a value that is not a string both read as an em dash.
std::string infoText(const AppInfoDictionary& info, std::string_view key)
{
    const auto found = info.find(key);
    if (found == info.end())
        return "\u2014";
    const auto* text = std::get_if<std::string>(&found->second);
    return text ? *text : "\u2014";
}

}  // namespace

AboutView::AboutView(LinkOpener openURL, const AppInfoDictionary& info, const AppBuildIdentity& identity)
    : openURL_(std::move(openURL)), info_(info), identity_(identity)
{
}

std::string AboutView::versionText() const
{
    std::string line = "Version " + infoText(info_, "CFBundleShortVersionString") + " ("
                       + infoText(info_, "CFBundleVersion") + ")";
    // Only a test-build label adds the prefix; a test build without one shows the plain line.
    if (identity_.testBuildLabel)
        return "TEST BUILD \u2022 " + *identity_.testBuildLabel + " \u2022 " + line;
    return line;
}

std::string_view AboutView::websiteDomain()
{
    return ZELMOR_WEBSITE_DOMAIN;
}

std::string AboutView::homePage()
{
    return "https://" + std::string(websiteDomain());
}

std::string AboutView::privacyPage()
{
    return homePage() + "/privacy";
}

void AboutView::openLink(std::string_view address) const
{
    // Anything other than an http or https address is dropped, and so is every address when no
    // opener was given.
    if (isHttpUrl(address) && openURL_)
        openURL_(std::string(address));
}

}  // namespace zelmor
