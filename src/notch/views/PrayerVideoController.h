#pragma once

#include "async/Executor.h"
#include "async/Observed.h"
#include "platform/desktop/VideoBackend.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace zelmor {

// The video player of one prayer artwork: loads a transition video, seeks, plays it once to its
// end, keeps its last frame as an image, and tells whether a playback it started is still running.
// A player exists only while a video plays: one is made for each new video, reused while the same
// video plays (only re-seeked), and released at the end, on a failure and with the controller, so
// its decoder threads and frames do not outlive the playback. Main thread only. Load tasks hold
// the controller weakly.
class PrayerVideoController : public std::enable_shared_from_this<PrayerVideoController> {
public:
    // `backend` and `executor` outlive the controller.
    static std::shared_ptr<PrayerVideoController> create(VideoBackend& backend, Executor& executor);
    PrayerVideoController(const PrayerVideoController&) = delete;
    PrayerVideoController& operator=(const PrayerVideoController&) = delete;

    // Shows `url` and plays it from its start (`fromStart`) or from half its duration to its end.
    // Of several loads under way the one asked for last decides what the player shows; an
    // overtaken load ends without touching anything. A file that does not play ends `busy`.
    void load(const std::filesystem::path& url, bool fromStart);

    // The player drawn over the still while a video plays; absent before a load has succeeded
    // and after the playback ended. Written (and observers told) each time it changes.
    Observed<VideoPlayer*> player;
    // The last frame of the video in `loadedURL` as it ended (empty before any end): what the
    // artwork shows at rest. A frame of an earlier video or playback never lands here.
    const VideoFrame& endFrame() const { return endFrame_; }
    const std::optional<std::filesystem::path>& loadedURL() const { return loadedURL_; }
    double loadedDuration() const { return loadedDuration_; }  // seconds; 0 when unreadable

    // A load or playback started by a trigger has not finished. The triggers of the artwork set it;
    // the end of the item, or any failure, clears it.
    bool busy = false;

private:
    PrayerVideoController(VideoBackend& backend, Executor& executor);

    static void loadFinished(std::weak_ptr<PrayerVideoController> weakSelf, std::uint64_t generation,
                             std::filesystem::path url, bool fromStart, std::optional<VideoAsset> asset);
    void startPlayer(std::filesystem::path url, double duration, bool fromStart);
    void handlePlayerEvent(VideoPlayerEvent event);
    void releasePlayer();
    void seekAndPlay(double seconds);

    VideoBackend& backend_;
    Executor& executor_;
    std::unique_ptr<VideoPlayer> player_;
    std::optional<std::filesystem::path> loadedURL_;
    double loadedDuration_ = 0;
    VideoFrame endFrame_;
    Subscription endObserver_;
    std::uint64_t loadGeneration_ = 0;    // raised by every load; a load that finds it moved was overtaken
    std::uint64_t playerGeneration_ = 0;  // the load the player plays for
    std::uint64_t playerSerial_ = 0;      // raised by every player made
};

}  // namespace zelmor
