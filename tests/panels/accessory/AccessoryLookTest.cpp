/*
 * Checks the pure layout pieces of the accessory panels against FakeTextMeasurer, whose letters
 * have fixed widths, so every frame can be worked out by hand. Pill buttons are tested for width,
 * upper-cased label, shrinking and cutting, colour per variant, and the pressed scale. The row
 * style, header, text wrapping, panel stacking and divider follow. The texts and shapes helpers
 * pull one kind of item out of a drawing's item list while keeping drawing order, which the tests
 * rely on when they index the results.
 */
#include "panels/accessory/views/AccessoryPanel.h"
#include "panels/accessory/views/AccessoryPanelStyle.h"
#include "panels/accessory/views/AccessoryPillButton.h"
#include "panels/accessory/views/AccessoryText.h"

#include "notch/views/FakeTextMeasurer.h"

#include <gmock/gmock.h>

namespace zelmor {
namespace {

using testing::ElementsAre;
using Variant = AccessoryPillButton::Variant;

const viewtest::FakeTextMeasurer measurer;  // letters 6 px wide at 12 px, 7 px at 14, 14 px at 28

std::vector<PlacedText> texts(const AccessoryDrawing& drawing)
{
    std::vector<PlacedText> result;
    for (const AccessoryItem& item : drawing.items) {
        if (const auto* text = std::get_if<PlacedText>(&item))
            result.push_back(*text);
    }
    return result;
}

std::vector<AccessoryShape> shapes(const AccessoryDrawing& drawing)
{
    std::vector<AccessoryShape> result;
    for (const AccessoryItem& item : drawing.items) {
        if (const auto* shape = std::get_if<AccessoryShape>(&item))
            result.push_back(*shape);
    }
    return result;
}

struct PillCase {
    const char* name;
    AccessoryPillButton pill;
    // The width the pill may take; a full-width pill takes all of it.
    double offered;
    double width;       // of the pill
    std::string label;  // as drawn
    double labelScale;
    double labelWidth;  // of the label's frame
};

class PillLayout : public testing::TestWithParam<PillCase> {};

TEST_P(PillLayout, WidthLabelAndShrink)
{
    const PillCase& c = GetParam();
    // Press progress 0 gives the released layout.
    const AccessoryDrawing pill = c.pill.layout(c.offered, 0, measurer);
    EXPECT_DOUBLE_EQ(pill.size.width, c.width);
    EXPECT_DOUBLE_EQ(pill.size.height, 42);
    const std::vector<PlacedText> labels = texts(pill);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, c.label);
    EXPECT_EQ(labels[0].style, AccessoryPillButton::labelStyle);
    EXPECT_DOUBLE_EQ(labels[0].scale, c.labelScale);
    EXPECT_DOUBLE_EQ(labels[0].frame.width, c.labelWidth);
    EXPECT_DOUBLE_EQ(labels[0].frame.midX(), c.width / 2);  // centred
    // The whole pill, not just its label, is the single click area.
    EXPECT_THAT(pill.controls, ElementsAre(AccessoryControl{{0, 0, c.width, 42}, false, c.pill.action}));
}

// Labels are drawn upper-cased. A pill that is not full width is its label plus 18 on each side,
// so its label room is the offered width less 36. With 144 offered, 108 remains, and 120 of
// letters fit at 0.9. With 172 offered, 136 remains, and 240 of letters are still 204 at 0.85, so
// the frame stays 136 and the text is cut.
INSTANTIATE_TEST_SUITE_P(
    Table, PillLayout,
    testing::Values(
        // "DONE" is 24 wide: 18 on each side.
        PillCase{"TextPlus36", {"Done", Variant::primary, false, 42, {"done"}}, 300, 60, "DONE", 1, 24},
        PillCase{"Capitals", {"Privacy Policy", Variant::secondary, true, 42, {"privacy"}}, 300, 300,
                 "PRIVACY POLICY", 1, 81.6},
        PillCase{"FullWidthHasNoInset", {"x", Variant::ghost, true, 42, {"x"}}, 300, 300, "X", 1, 6},
        // 20 letters are 120 wide; 108 of room shrinks them to 90 %.
        PillCase{"ShrinksToFit", {std::string(20, 'a'), Variant::primary, false, 42, {}}, 144, 144,
                 std::string(20, 'A'), 0.9, 108},
        // 40 letters (240) in 136 of room: 85 % (204) is still too wide, so the label is cut.
        PillCase{"ShrinksThenCuts", {std::string(40, 'a'), Variant::primary, false, 42, {}}, 172, 172,
                 std::string(40, 'A'), 0.85, 136}),
    [](const testing::TestParamInfo<PillCase>& info) { return info.param.name; });

struct PillLook {
    Variant variant;
    Color text;
    Color fillUp;
    Color fillDown;
    Color border;
};

TEST(PillStyle, ColoursByVariantAndPress)
{
    const Color none{0, 0, 0, 0};
    const PillLook looks[] = {
        {Variant::primary, AccessoryPanelStyle::background, Color::white(1), Color::white(0.82), none},
        {Variant::secondary, Color::white(), Color::white(0.10), Color::white(0.16), Color::white(0.14)},
        {Variant::ghost, AccessoryPanelStyle::secondaryText, Color::white(0), Color::white(0.10), none},
    };
    // For each variant, the fill at progress 0 and at 1 must match the released and pressed
    // colours, and the fill at 0.5 must land halfway between them.
    for (const PillLook& look : looks) {
        const AccessoryPillButtonStyle style{look.variant, false, 42};
        EXPECT_EQ(style.textColor(), look.text);
        EXPECT_EQ(style.border(), look.border);
        EXPECT_NEAR(style.fill(0).alpha, look.fillUp.alpha, 1e-12);
        EXPECT_NEAR(style.fill(1).alpha, look.fillDown.alpha, 1e-12);
        EXPECT_NEAR(style.fill(0.5).alpha, (look.fillUp.alpha + look.fillDown.alpha) / 2, 1e-12);
    }
}

TEST(PillStyle, PressedPillShrinksAboutItsCentreButKeepsItsClickArea)
{
    const AccessoryPillButton pill{"Done", Variant::secondary, false, 42, {"done"}};
    // A full press scales the capsule and label to 0.98 about the pill's centre (30, 21), so the
    // 60-wide capsule becomes 58.8. The control keeps its unscaled 60 by 42.
    const AccessoryDrawing pressed = pill.layout(300, 1, measurer);
    const AccessoryShape capsule = shapes(pressed).at(0);
    EXPECT_DOUBLE_EQ(capsule.frame.width, 60 * 0.98);
    EXPECT_DOUBLE_EQ(capsule.frame.midX(), 30);
    EXPECT_DOUBLE_EQ(capsule.frame.midY(), 21);
    EXPECT_EQ(capsule.fill, Color::white(0.16));
    EXPECT_DOUBLE_EQ(texts(pressed).at(0).scale, 0.98);
    EXPECT_EQ(pressed.controls.at(0).frame, (Rect{0, 0, 60, 42}));
}

TEST(RowStyle, InsetFullWidthAndPressed)
{
    AccessoryDrawing label;
    label.size = {100, 30};
    label.items.push_back(PlacedText{"Cairo", {}, Color::white(), {0, 0, 35, 14}, 1});
    const AccessoryRowButtonStyle style;
    // A 30-high label in a 320-wide row gives a height of 58, with 14 of inset above and below.
    // The text moves 14 right and 14 down.
    const AccessoryDrawing row = style.layout(label, 320, 0, {"row", 2});
    EXPECT_EQ(row.size, (Size{320, 58}));
    EXPECT_EQ(texts(row).at(0).frame, (Rect{14, 14, 35, 14}));
    EXPECT_EQ(shapes(row).at(0), (AccessoryShape{AccessoryShape::Kind::roundedRect, {0, 0, 320, 58}, 14,
                                                  Color::white(0.08), Color::white(0.10)}));
    EXPECT_EQ(row.controls.at(0).action, (AccessoryAction{"row", 2}));

    const AccessoryDrawing pressed = style.layout(label, 320, 1, {"row", 2});
    // Pressed, the fill rises from 0.08 to 0.14 and the row shrinks to 0.99 of its width.
    EXPECT_NEAR(shapes(pressed).at(0).fill.alpha, 0.14, 1e-12);
    EXPECT_DOUBLE_EQ(shapes(pressed).at(0).frame.width, 320 * 0.99);
}

TEST(Header, NoGapWithoutSubtitle)
{
    // A lone title is one 28-high line. Adding a subtitle adds an 8 gap and a 14-high line
    // starting at 36.
    const AccessoryDrawing alone = AccessoryHeader{"Set Location", std::nullopt}.layout(300, measurer);
    EXPECT_DOUBLE_EQ(alone.size.height, 28);
    EXPECT_EQ(texts(alone).size(), 1u);

    const AccessoryDrawing both = AccessoryHeader{"Set Location", "Search"}.layout(300, measurer);
    EXPECT_DOUBLE_EQ(both.size.height, 28 + 8 + 14);
    const PlacedText subtitle = texts(both).at(1);
    EXPECT_DOUBLE_EQ(subtitle.frame.y, 36);
    EXPECT_EQ(subtitle.color, AccessoryPanelStyle::secondaryText);
    EXPECT_EQ(subtitle.style, AccessoryHeader::subtitleStyle);
}

TEST(Header, TitleCutAfterTwoLinesSubtitleAfterThree)
{
    // 300 wide holds 21 title letters (14 each) and 42 subtitle letters (7 each).
    const std::string word(20, 't');
    const std::string title = word + " " + word + " " + word + " " + word;
    const std::string subtitle = word + " " + word + " " + word + " " + word + " " + word + " " + word + " " + word;
    const AccessoryDrawing header = AccessoryHeader{title, subtitle}.layout(300, measurer);
    const std::vector<PlacedText> lines = texts(header);
    // Two title words of 20 letters cannot share a 300 line, so the first title line holds one
    // word and the second takes the rest. The subtitle fits two words a line, and its third and
    // last line keeps all leftover words. The total height is 2×28 + 8 + 3×14 = 106.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, word);
    EXPECT_EQ(lines[1].text, word + " " + word + " " + word);  // the rest, cut when drawn
    EXPECT_DOUBLE_EQ(lines[1].frame.width, 300);
    EXPECT_EQ(lines[4].text, word + " " + word + " " + word);
    EXPECT_DOUBLE_EQ(header.size.height, 2 * 28 + 8 + 3 * 14);
}

TEST(WrapText, BreaksAtSpacesInsideLongWordsAndAtLineBreaks)
{
    const TextStyle style{FontName::favoritBook, 10};  // 5 px a letter, 3 a space
    EXPECT_THAT(wrapText(measurer, "aaa bbb ccc", style, 40, 0), ElementsAre("aaa bbb", "ccc"));
    // A word wider than the line is broken where it overflows: 20 fits four 5-px letters.
    EXPECT_THAT(wrapText(measurer, "aaaaaaaaaaaa", style, 20, 0), ElementsAre("aaaa", "aaaa", "aaaa"));
    EXPECT_THAT(wrapText(measurer, "one\ntwo", style, 100, 0), ElementsAre("one", "two"));
    // The last argument caps the number of lines, and the final allowed line keeps everything left
    // over.
    EXPECT_THAT(wrapText(measurer, "aaaaaaaaaaaa", style, 20, 2), ElementsAre("aaaa", "aaaaaaaa"));
    // Empty text still gives one empty line.
    EXPECT_THAT(wrapText(measurer, "", style, 20, 2), ElementsAre(""));
    // Several bytes of one character stay together.
    EXPECT_THAT(wrapText(measurer, "\u00e9\u00e9\u00e9", style, 12, 0).size(), 3u);
}

struct PanelCase {
    const char* name;
    std::optional<double> height;
    double expectedHeight;
    double firstChildTop;
};

class PanelLayout : public testing::TestWithParam<PanelCase> {};

AccessoryDrawing block(double height)
{
    AccessoryDrawing drawing;
    drawing.size = {300, height};
    // A plain block of the given height, so the panel's placement of its children can be read from
    // the shape frames.
    drawing.items.push_back(AccessoryShape{AccessoryShape::Kind::roundedRect, {0, 0, 300, height}, 0, Color::white(), {}});
    return drawing;
}

TEST_P(PanelLayout, NaturalOrFixedHeight)
{
    const PanelCase& c = GetParam();
    const AccessoryPanel panel{340, c.height, 30};
    const AccessoryDrawing drawing = panel.layout({{block(50), {}}, {block(40), {}}});
    EXPECT_EQ(drawing.size, (Size{340, c.expectedHeight}));
    const std::vector<AccessoryShape> all = shapes(drawing);
    ASSERT_EQ(all.size(), 4u);
    // Shape 0 is the panel background covering the full size. Shapes 1 and 2 are the blocks, inset
    // 20 at the sides.
    EXPECT_EQ(all[0], (AccessoryShape{AccessoryShape::Kind::roundedRect, {0, 0, 340, c.expectedHeight}, 20,
                                      AccessoryPanelStyle::background, {0, 0, 0, 0}}));
    EXPECT_EQ(all[1].frame, (Rect{20, c.firstChildTop, 300, 50}));
    EXPECT_EQ(all[2].frame, (Rect{20, c.firstChildTop + 50 + 18, 300, 40}));
    EXPECT_EQ(all[3].stroke, AccessoryPanelStyle::border);  // the border, drawn last
}

// Natural height is 30 top, 50, an 18 gap, 40 and 20 bottom, which is 158. When fixed at 260, the
// 102 left over is split evenly, so the children start 51 below the 30 top inset.
INSTANTIATE_TEST_SUITE_P(Table, PanelLayout,
                         testing::Values(PanelCase{"Natural", std::nullopt, 30 + 50 + 18 + 40 + 20, 30},
                                         PanelCase{"FixedCentres", 260, 260, 30 + (260 - 158) / 2.0}),
                         [](const testing::TestParamInfo<PanelCase>& info) { return info.param.name; });

TEST(PanelLayout, AFlexibleChildFillsTheRoomLeft)
{
    const AccessoryPanel panel{340, 260, 30};
    Size offered;
    const AccessoryDrawing drawing =
        panel.layout({{block(50), {}},
                      {{}, [&](Size room) { offered = room; return block(room.height); }},
                      {block(40), {}}});
    // The flexible child gets what the fixed 260 has left after the insets, both blocks and two
    // gaps: 260 − 30 − 20 − 50 − 40 − 36 = 84.
    EXPECT_EQ(offered, (Size{300, 260 - 30 - 20 - 50 - 40 - 2 * 18}));
    EXPECT_EQ(shapes(drawing).at(3).frame.y, 260 - 20 - 40);

    const AccessoryDrawing natural = AccessoryPanel{340, std::nullopt, 30}.layout(
        {{block(50), {}}, {{}, [&](Size room) { offered = room; return block(room.height); }}});
    // With no fixed height there is no room to share, so the flexible child is offered 0 high. The
    // gap before it still counts, making 30 + 50 + 18 + 20 = 118.
    EXPECT_EQ(offered.height, 0);
    EXPECT_EQ(natural.size.height, 30 + 50 + 18 + 20);
}

TEST(Divider, HairlineAcrossTheWidth)
{
    // A 1-high line across the offered width, filled with white at 0.12.
    const AccessoryDrawing divider = AccessoryDivider{}.layout(320);
    EXPECT_EQ(divider.size, (Size{320, 1}));
    EXPECT_EQ(shapes(divider).at(0).fill, Color::white(0.12));
}

}  // namespace
}  // namespace zelmor
