#pragma once

#include "async/Executor.h"
#include "async/Observed.h"
#include "platform/VideoBackend.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace zelmor {

// The video player of one prayer artwork: loads a transition video, seeks, plays it once to its
// end and stays on its last frame, and tells whether a playback it started is still running.
// One player is made on the first load and reused; an unchanged video is only re-seeked.
// Main thread only. Load tasks hold the controller weakly.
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

    // The player drawn over the still; absent until a load has succeeded. Written (and observers
    // told) each time a load puts a new item in.
    Observed<VideoPlayer*> player;
    const std::optional<std::filesystem::path>& loadedURL() const { return loadedURL_; }
    double loadedDuration() const { return loadedDuration_; }  // seconds; 0 when unreadable

    // A load or playback started by a trigger has not finished. The triggers of the artwork set it;
    // the end of the item, or any failure, clears it.
    bool busy = false;

private:
    PrayerVideoController(VideoBackend& backend, Executor& executor);

    static void loadFinished(std::weak_ptr<PrayerVideoController> weakSelf, std::uint64_t generation,
                             std::filesystem::path url, bool fromStart, std::optional<VideoAsset> asset);
    void installEndObserver();
    void handlePlayerEvent(VideoPlayerEvent event);
    void seekAndPlay(double seconds);

    VideoBackend& backend_;
    std::unique_ptr<VideoPlayer> player_;
    std::optional<std::filesystem::path> loadedURL_;
    double loadedDuration_ = 0;
    Subscription endObserver_;
    std::uint64_t loadGeneration_ = 0;  // raised by every load; a load that finds it moved was overtaken
};

}  // namespace zelmor
