#pragma once

#include "notch/views/PlacedText.h"
#include "platform/desktop/ScreenDescription.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zelmor {

// A filled and outlined shape. A colour of alpha 0 draws nothing.
struct AccessoryShape {
    enum class Kind { roundedRect, capsule, circle };
    Kind kind = Kind::roundedRect;
    Rect frame;
    double cornerRadius = 0;  // rounded rectangles only
    Color fill{0, 0, 0, 0};
    Color stroke{0, 0, 0, 0};  // a 1-pixel line centred on the outline
    friend bool operator==(const AccessoryShape&, const AccessoryShape&) = default;
};

// One of our own line glyphs standing in for the system symbols, drawn in `frame`.
struct AccessorySymbol {
    enum class Kind { magnifyingGlass, mapPin, chevronRight, minus, plus };
    Kind kind = Kind::magnifyingGlass;
    Rect frame;
    Color color = Color::white();
    double lineWidth = 1.5;
    friend bool operator==(const AccessorySymbol&, const AccessorySymbol&) = default;
};

// A picture the window supplies: the logo (a template tinted with `tint`) or the QR code (drawn
// without smoothing on its white ground).
struct AccessoryImage {
    enum class Source { logo, qrCode };
    Source source = Source::logo;
    Rect frame;
    Color tint = Color::white();
    friend bool operator==(const AccessoryImage&, const AccessoryImage&) = default;
};

// A small indeterminate activity indicator.
struct AccessorySpinner {
    Rect frame;
    Color color = Color::white();
    friend bool operator==(const AccessorySpinner&, const AccessorySpinner&) = default;
};

using AccessoryItem = std::variant<AccessoryShape, PlacedText, AccessorySymbol, AccessoryImage, AccessorySpinner>;

// What a click on a control asks for: a name, and the index of the row it belongs to, if any.
struct AccessoryAction {
    std::string name;
    int index = -1;
    friend bool operator==(const AccessoryAction&, const AccessoryAction&) = default;
};

// A clickable area.
struct AccessoryControl {
    Rect frame;
    bool isCircle = false;  // only the inscribed circle takes clicks
    AccessoryAction action;
    bool contains(double x, double y) const;
    friend bool operator==(const AccessoryControl&, const AccessoryControl&) = default;
};

// A control held down: which, and how far its pressed look has come (0 up, 1 down).
struct AccessoryPress {
    AccessoryAction action;
    double progress = 1;
    friend bool operator==(const AccessoryPress&, const AccessoryPress&) = default;
};

// What a view or one of its parts draws, in its own coordinates (origin top-left): items in
// painting order, the controls that take clicks, and where a text field and a scrolled list go.
struct AccessoryDrawing {
    Size size;
    std::vector<AccessoryItem> items;
    std::vector<AccessoryControl> controls;
    std::optional<Rect> textField;
    std::optional<Rect> scrollArea;

    // Adds `part` with its origin at (x, y).
    void append(const AccessoryDrawing& part, double x, double y);
    // Scales everything about the centre of the drawing's own frame (a pressed look).
    void scale(double factor);
    // The first control under (x, y), if any.
    const AccessoryControl* controlAt(double x, double y) const;
    // How far `action` is pressed in `press`: 0 when another control, or none, is held.
    static double pressProgress(const std::optional<AccessoryPress>& press, const AccessoryAction& action);
};

}  // namespace zelmor
