#pragma once

#include "PrayerArtwork.h"
#include "PrayerVideoController.h"
#include "core/PrayerInfo.h"
#include "notch/PrayerTimelineValues.h"
#include "platform/ScreenDescription.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class QPainter;

namespace zelmor {

// What a prayer artwork shows: the still of `kind` (none: a clear square), `size` wide and
// `height` (else `size`) high, with continuous corners, magnified by `zoom` about its bottom
// centre and cropped to its frame; the video of `transitionKind` (else `kind`) plays over it.
struct PrayerImageConfiguration {
    std::optional<PrayerInfo::Kind> kind;
    double size = 0;
    std::optional<double> height;
    double cornerRadius = 0;
    std::optional<PrayerInfo::Kind> transitionKind;
    double zoom = 1;

    Size frameSize() const { return {size, height.value_or(size)}; }
    friend bool operator==(const PrayerImageConfiguration&, const PrayerImageConfiguration&) = default;
};

// Where the magnified artwork is drawn in its frame (origin at the frame's top-left corner):
// `zoom` times the frame, its bottom centre on the frame's.
Rect prayerImageDrawnRect(const PrayerImageConfiguration& configuration);

// The pill's leading artwork for a snapshot: the still of the kind shown as current (Isha
// before Fajr), or a clear square without a schedule. It never plays.
PrayerImageConfiguration pillArtwork(const PrayerTimelineValues& values, double size, double cornerRadius);

// Paints the still and, when given, a video frame over it, each filling the drawn rectangle
// (cropped to keep its aspect ratio), clipped to the rounded `frame`; a frame larger or smaller
// than the configuration's size scales everything with it.
void paintPrayerImage(QPainter& painter, const Rect& frame, const PrayerImageConfiguration& configuration,
                      const PrayerArtwork& artwork, const VideoFrame& videoFrame = {});

// A prayer artwork with a video controller of its own: each change of the play trigger to 1 or
// more plays the transition from its middle; each change of the bounce trigger to 1 or more
// replays it from its start unless a playback is running. It fills its geometry, which its owner
// sets (the configuration's size, or that size scaled). Clicks pass through to the parent.
class PrayerImage final : public QWidget {
public:
    PrayerImage(const PrayerArtwork& artwork, QWidget* parent = nullptr);

    void setConfiguration(const PrayerImageConfiguration& configuration);
    const PrayerImageConfiguration& configuration() const { return configuration_; }
    void setPlayTrigger(std::int64_t value);
    void setBounceTrigger(std::int64_t value);
    PrayerVideoController& controller() { return *controller_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<std::filesystem::path> videoURL() const;
    void handlePlayTrigger(std::int64_t value);
    void handleBounceTrigger(std::int64_t value);
    void playerChanged(VideoPlayer* player);

    const PrayerArtwork& artwork_;
    PrayerImageConfiguration configuration_;
    std::int64_t playTrigger_ = 0;
    std::int64_t bounceTrigger_ = 0;
    std::shared_ptr<PrayerVideoController> controller_;
    Subscription playerWatch_;
    Subscription frameWatch_;
};

}  // namespace zelmor
