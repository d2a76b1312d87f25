/*
 * Lays out the pairing window as a 360-wide AccessoryPanel whose column of children depends on the
 * content's state. Every state begins with the header. Each pill takes its press progress from the
 * current press matched against its own action, so one press value affects only the pill that was
 * pressed. Helpers build the QR block, a pill and a spinner-and-text line as separate drawings,
 * which the panel stacks.
 */
#include "DesktopPairingQRCodeViewLayout.h"

#include "AccessoryPanel.h"
#include "AccessoryPanelStyle.h"
#include "AccessoryPillButton.h"
#include "AccessoryText.h"

#include <algorithm>

namespace zelmor {

namespace {

using State = DesktopPairingQRCodeView::Content::State;
using Variant = AccessoryPillButton::Variant;

constexpr TextStyle lineStyle{FontName::favoritLight, 13};
constexpr TextStyle progressStyle{FontName::favoritLight, 14};
constexpr double spinnerSize = 16;

AccessoryDrawing qrBlock(bool hasCode)
{
    AccessoryDrawing block;
    block.size = {qrBlockSize, qrBlockSize};
    const Rect frame{0, 0, qrBlockSize, qrBlockSize};
    if (!hasCode) {
        // The placeholder is a faint white rounded square with no image.
        block.items.push_back(AccessoryShape{AccessoryShape::Kind::roundedRect, frame, 14, Color::white(0.08), {0, 0, 0, 0}});
        return block;
    }
    block.items.push_back(AccessoryShape{AccessoryShape::Kind::roundedRect, frame, 14, Color::white(), {0, 0, 0, 0}});
    // The code is inset by 14 on each side: 190 − 28 = 162 square.
    block.items.push_back(AccessoryImage{AccessoryImage::Source::qrCode,
                                         {qrInset, qrInset, qrBlockSize - 2 * qrInset, qrBlockSize - 2 * qrInset}});
    return block;
}

AccessoryDrawing pill(const AccessoryPillButton& button, double width, const std::optional<AccessoryPress>& press,
                      const TextMeasurer& measurer)
{
    // pressProgress gets the press and this button's action, which is how the press reaches only
    // the matching pill.
    return button.layout(width, AccessoryDrawing::pressProgress(press, button.action), measurer);
}

AccessoryDrawing progressLine(const std::string& text, double width, const TextMeasurer& measurer)
{
    const double textHeight = measurer.metrics(progressStyle).height();
    AccessoryDrawing line;
    // The line is as high as the taller of the spinner and the text, and both are centred
    // vertically within it.
    line.size = {width, std::max(spinnerSize, textHeight)};
    line.items.push_back(AccessorySpinner{{0, (line.size.height - spinnerSize) / 2, spinnerSize, spinnerSize},
                                          AccessoryPanelStyle::secondaryText});
    // The text starts 10 past the spinner's right edge.
    const double x = spinnerSize + 10;
    // Clamped so the text frame never runs past the line's width.
    const double textWidth = std::min(measurer.width(text, progressStyle), width - x);
    line.items.push_back(PlacedText{text, progressStyle, AccessoryPanelStyle::secondaryText,
                                    {x, (line.size.height - textHeight) / 2, textWidth, textHeight}, 1});
    return line;
}

}  // namespace

AccessoryDrawing layoutDesktopPairingQRCodeView(const DesktopPairingQRCodeView::Content& content, bool hasCode,
                                                const std::optional<AccessoryPress>& press,
                                                const TextMeasurer& measurer)
{
    const AccessoryPanel panel{360, std::nullopt, 30};
    const double width = panel.contentWidth();
    std::vector<AccessoryPanel::Child> children;
    children.push_back({AccessoryHeader{content.title, content.subtitle}.layout(width, measurer), {}});
    // "Done" is defined once because both the pairing and the linked states use it, with the
    // action "done".
    const AccessoryPillButton done{"Done", Variant::primary, false, 42, {"done"}};
    switch (content.state) {
    case State::pairing: {
        children.push_back({qrBlock(hasCode), {}});
        // maxLines 0 lets the expiry text take as many lines as it needs.
        children.push_back({layoutText(measurer, content.expiryText, lineStyle, AccessoryPanelStyle::secondaryText,
                                       width, 0),
                            {}});
        if (content.errorLine)
            children.push_back({layoutText(measurer, *content.errorLine, lineStyle,
                                           AccessoryPanelStyle::secondaryText, width, 0),
                                {}});
        AccessoryDrawing row;
        row.size = {width, 42};
        const AccessoryPillButton newCode{"New Code", Variant::secondary, false, 42, {"newCode"}};
        // "New Code" sits at the left and "Done" is right-aligned at x = width − its own width.
        row.append(pill(newCode, width, press, measurer), 0, 0);
        const AccessoryDrawing donePill = pill(done, width, press, measurer);
        row.append(donePill, width - donePill.size.width, 0);
        children.push_back({row, {}});
        break;
    }
    case State::linked:
        // In the linked state only "Done" follows the header.
        children.push_back({pill(done, width, press, measurer), {}});
        break;
    case State::waiting:
        // In the waiting state the spinner line shows the progress text, with "Cancel" below it.
        children.push_back({progressLine(content.progressText, width, measurer), {}});
        children.push_back(
            {pill({"Cancel", Variant::secondary, false, 42, {"cancel"}}, width, press, measurer), {}});
        break;
    }
    return panel.layout(children);
}

}  // namespace zelmor
