/*
 * Lays out the about window as two blocks with a spacer between them. The identity block puts the
 * logo above a header with the name and version. The links block stacks two full-width pills, each
 * 42 high, 10 apart. The panel gives the spacer whatever height is left, which pushes the links to
 * the bottom. The panel's height is then raised to its natural height when the texts need more
 * than the design's height.
 */
#include "AboutViewLayout.h"

#include "AccessoryPanel.h"
#include "AccessoryPillButton.h"

#include <algorithm>
#include <vector>

namespace zelmor {

namespace {

constexpr double logoHeight = 20;

AccessoryDrawing identityBlock(const AboutView& view, double logoAspect, double width, const TextMeasurer& measurer)
{
    AccessoryDrawing block;
    // The logo is 20 high and 20 × aspect wide, e.g. aspect 3 gives 60 × 20 at the block's
    // top-left.
    block.items.push_back(AccessoryImage{AccessoryImage::Source::logo, {0, 0, logoHeight * logoAspect, logoHeight}});
    const AccessoryDrawing header = AccessoryHeader{view.displayName(), view.versionText()}.layout(width, measurer);
    // The header starts 14 below the logo, and the block's height adds the header's own height to
    // that 34.
    block.append(header, 0, logoHeight + 14);
    block.size = {width, logoHeight + 14 + header.size.height};
    return block;
}

AccessoryDrawing linksBlock(double width, const std::optional<AccessoryPress>& press, const TextMeasurer& measurer)
{
    const AccessoryPillButton home{std::string(AboutView::websiteDomain()), AccessoryPillButton::Variant::primary,
                                   true, 42, {"home"}};
    const AccessoryPillButton privacy{"Privacy Policy", AccessoryPillButton::Variant::secondary, true, 42,
                                      {"privacy"}};
    AccessoryDrawing block;
    // Each pill asks for the press progress of its own action, so only the pressed pill shows a
    // press.
    block.append(home.layout(width, AccessoryDrawing::pressProgress(press, home.action), measurer), 0, 0);
    block.append(privacy.layout(width, AccessoryDrawing::pressProgress(press, privacy.action), measurer), 0, 42 + 10);
    block.size = {width, 2 * 42 + 10};
    return block;
}

}  // namespace

AccessoryDrawing layoutAboutView(const AboutView& view, double logoAspect, const std::optional<AccessoryPress>& press,
                                 const TextMeasurer& measurer)
{
    AccessoryPanel panel{340, 260, 30};
    const double width = panel.contentWidth();
    const std::vector<AccessoryPanel::Child> children{
        {identityBlock(view, logoAspect, width, measurer), {}},
        {{}, [](Size room) {
             AccessoryDrawing spacer;
             spacer.size = room;
             return spacer;
         }},
        {linksBlock(width, press, measurer), {}},
    };
    // Text taller than the design's font grows the window rather than eating its margins.
    panel.height = std::max(*panel.height, panel.naturalHeight(children));
    return panel.layout(children);
}

}  // namespace zelmor
