/*
 * Checks AboutView's version line and its link opening. Each VersionCase passes an information
 * table through AppBuildIdentity::fromInfo and the view, then compares the result of versionText.
 * A missing or non-string version or build shows as an em dash. A test-build label is put in front
 * only when the test-build key is set and the label is not blank. The link tests require that only
 * the two web pages reach the opener, and that a view with no opener does nothing.
 */
#include "panels/accessory/AboutView.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace zelmor {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

struct VersionCase {
    const char* name;
    AppInfoDictionary info;
    std::string expected;
};

class AboutVersionText : public testing::TestWithParam<VersionCase> {};

TEST_P(AboutVersionText, ReadsTheInformationTable)
{
    const AppBuildIdentity identity = AppBuildIdentity::fromInfo(GetParam().info);
    const AboutView view(nullptr, GetParam().info, identity);
    EXPECT_EQ(view.versionText(), GetParam().expected);
}

const AppInfoDictionary release{{"CFBundleShortVersionString", std::string("1.4")},
                                {"CFBundleVersion", std::string("27")}};

// Takes the table by value, so each case gets its own copy with one key set or replaced. This is
// how the integer build case is made, and it yields the dash.
AppInfoDictionary with(AppInfoDictionary info, const std::string& key, AppInfoValue value)
{
    info.insert_or_assign(key, std::move(value));
    return info;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AboutVersionText,
    testing::Values(
        VersionCase{"Release", release, "Version 1.4 (27)"},
        VersionCase{"NoBuild", {{"CFBundleShortVersionString", std::string("1.4")}}, "Version 1.4 (\u2014)"},
        VersionCase{"NoKeys", {}, "Version \u2014 (\u2014)"},
        VersionCase{"NumberIsNotText", with(release, "CFBundleVersion", std::int64_t{27}), "Version 1.4 (\u2014)"},
        VersionCase{"TestBuildLabel",
                    with(with(release, "ZelmorTestBuild", std::string("YES")), "ZelmorTestBuildLabel", std::string("beta 3")),
                    "TEST BUILD \u2022 beta 3 \u2022 Version 1.4 (27)"},
        VersionCase{"TestBuildNoLabel", with(release, "ZelmorTestBuild", true), "Version 1.4 (27)"},
        VersionCase{"TestBuildBlankLabel",
                    with(with(release, "ZelmorTestBuild", true), "ZelmorTestBuildLabel", std::string(" \t")),
                    "Version 1.4 (27)"},
        VersionCase{"LabelOutsideTestBuild", with(release, "ZelmorTestBuildLabel", std::string("beta 3")),
                    "Version 1.4 (27)"}),
    [](const testing::TestParamInfo<VersionCase>& info) { return info.param.name; });

TEST(AboutView, OpensOnlyWebAddresses)
{
    std::vector<std::string> opened;
    const AboutView view([&](const std::string& url) { opened.push_back(url); });
    view.openLink(AboutView::homePage());
    view.openLink(AboutView::privacyPage());
    // These three are not web addresses, so they never reach the opener.
    view.openLink("not a url");
    view.openLink("file:///etc/passwd");
    view.openLink("javascript:alert(1)");
    EXPECT_THAT(opened, ElementsAre("https://zelmor-prayer.invalid", "https://zelmor-prayer.invalid/privacy"));
}

TEST(AboutView, WithoutAnOpenerNothingHappens)
{
    // With a null opener, openLink must return without calling anything.
    const AboutView view(nullptr);
    view.openLink(AboutView::homePage());
    EXPECT_EQ(AboutView::websiteDomain(), "zelmor-prayer.invalid");
}

}  // namespace
}  // namespace zelmor
