#pragma once

#include "PrayerArtwork.h"
#include "PrayerImageConfiguration.h"
#include "PrayerVideoController.h"
#include "core/PrayerInfo.h"
#include "notch/PrayerTimelineValues.h"
#include "platform/desktop/ScreenDescription.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class QPainter;

namespace zelmor {

// Paints the still and, when given, a video frame over it, each filling the drawn rectangle
// (cropped to keep its aspect ratio), clipped to the rounded `frame`; a frame larger or smaller
// than the configuration's size scales everything with it.
void paintPrayerImage(QPainter& painter, const Rect& frame, const PrayerImageConfiguration& configuration,
                      const PrayerArtwork& artwork, const VideoFrame& videoFrame = {});

// A prayer artwork with a video controller of its own: each change of the play trigger to 1 or
// more plays the transition from its middle; each change of the bounce trigger to 1 or more
// replays it from its start unless a playback is running. A video that ended stays on its last
// frame. It fills its geometry, which its owner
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
    VideoFrame shownFrame() const;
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
