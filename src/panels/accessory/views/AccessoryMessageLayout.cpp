/*
 * Lays out a message as an accessory panel: a width is picked by trying the title at growing
 * widths, then the header and an optional block of stacked pills become the panel's children. The
 * press passed in reaches every pill, and only the held one shows a pressed look.
 */
#include "AccessoryMessageLayout.h"

#include "AccessoryPanel.h"
#include "AccessoryPillButton.h"
#include "AccessoryText.h"

namespace zelmor {

namespace {

constexpr double narrowest = 360;
constexpr double widest = 480;
constexpr double widthStep = 40;
constexpr double buttonHeight = 42;
constexpr double buttonSpacing = 10;

// The narrowest panel whose header shows the whole title in its two lines.
double panelWidth(const std::string& title, const TextMeasurer& measurer)
{
    // Tries 360, 400 and 440; if the title's last allowed line still overflows at each, 480 is
    // returned without being tested.
    for (double width = narrowest; width < widest; width += widthStep) {
        const double inner = width - 2 * AccessoryPanel::sideInset;
        const auto lines = wrapText(measurer, title, AccessoryHeader::titleStyle, inner, 2);
        // An empty wrap result takes the narrowest width tried.
        if (lines.empty() || measurer.width(lines.back(), AccessoryHeader::titleStyle) <= inner)
            return width;
    }
    return widest;
}

AccessoryDrawing buttonsBlock(const std::vector<std::string>& buttons, double width,
                              const std::optional<AccessoryPress>& press, const TextMeasurer& measurer)
{
    AccessoryDrawing block;
    double y = 0;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // Index 0 is primary and the rest secondary; the index in the action tells the window
        // which pill was clicked.
        const AccessoryPillButton pill{buttons[i],
                                       i == 0 ? AccessoryPillButton::Variant::primary
                                              : AccessoryPillButton::Variant::secondary,
                                       true, buttonHeight, {"button", static_cast<int>(i)}};
        if (i > 0)
            y += buttonSpacing;
        // Each pill goes at the running y: with two buttons the second starts at 52 and the block
        // is 94 tall.
        block.append(pill.layout(width, AccessoryDrawing::pressProgress(press, pill.action), measurer), 0, y);
        y += buttonHeight;
    }
    block.size = {width, y};
    return block;
}

}  // namespace

AccessoryDrawing layoutAccessoryMessage(const AccessoryMessage& message, const std::optional<AccessoryPress>& press,
                                        const TextMeasurer& measurer)
{
    const AccessoryPanel panel{panelWidth(message.text, measurer), std::nullopt, 30};
    const double width = panel.contentWidth();
    std::vector<AccessoryPanel::Child> children{
        {AccessoryHeader{message.text, message.informativeText}.layout(width, measurer), {}},
    };
    // With no buttons the header is the only child, so no spacing follows it.
    if (!message.buttons.empty())
        children.push_back({buttonsBlock(message.buttons, width, press, measurer), {}});
    return panel.layout(children);
}

}  // namespace zelmor
