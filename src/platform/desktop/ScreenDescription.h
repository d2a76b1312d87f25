#pragma once

#include <optional>
#include <string>

namespace zelmor {

// A width and a height in logical pixels.
struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle in global logical pixels, y growing downwards (Qt's screen space).
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    Size size() const { return {width, height}; }
    bool contains(double px, double py) const { return px >= x && px < maxX() && py >= y && py < maxY(); }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A position in global logical pixels, y growing downwards.
struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

inline bool contains(const Rect& rect, Point point) { return rect.contains(point.x, point.y); }

// What the notch placement reads of a screen: its frame, the height its top edge keeps clear
// for a camera housing, the usable areas left and right of that housing, and the work area the
// desktop leaves to windows. Linux screens have no housing, so their inset is 0 and both areas
// are absent.
struct ScreenDescription {
    std::string name;
    Rect frame;
    double topInset = 0;
    std::optional<Rect> auxiliaryTopLeftArea;
    std::optional<Rect> auxiliaryTopRightArea;
    // The frame less the desktop's bars and docks (a top bar moves its top edge down); absent
    // where the window system tells none.
    std::optional<Rect> workArea = std::nullopt;

    // The work area, or the whole frame where there is none or it is empty.
    Rect usableArea() const
    {
        return workArea && workArea->width > 0 && workArea->height > 0 ? *workArea : frame;
    }
    friend bool operator==(const ScreenDescription&, const ScreenDescription&) = default;
};

}  // namespace zelmor
