#pragma once

#include "async/Observed.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace zelmor {

// A decoded video frame: premultiplied 32-bit ARGB pixels in host byte order, rows
// `bytesPerLine` apart. Shared and never written; an empty frame has no pixels.
struct VideoFrame {
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    std::shared_ptr<const unsigned char> pixels;

    bool isEmpty() const { return !pixels; }
};

// What a player tells about its current item.
enum class VideoPlayerEvent {
    frameChanged,  // a new frame is ready to draw
    ended,         // the item played to its end and stopped; the last frame stays
    failed,        // the item could not be read or played
};

// A muted video player that stops at the end of its item and keeps its last frame as
// `currentFrame()`. Main thread only; every callback comes on a later turn. An end reached
// before a `seek` or `replaceItem` is not told after it. Destroying the player stops its
// decoding and releases its threads; nothing is told afterwards.
class VideoPlayer {
public:
    virtual ~VideoPlayer() = default;

    // Shows `file` instead of the current item, paused at its start.
    virtual void replaceItem(const std::filesystem::path& file) = 0;
    // Moves to `seconds` (exactly, no tolerance). `done` is called once, also when the seek was
    // interrupted by another seek or a new item; never after the player is destroyed.
    virtual void seek(double seconds, std::function<void()> done) = 0;
    virtual void play() = 0;
    // Holds the current frame; an item that has ended stays on its last frame.
    virtual void pause() = 0;
    virtual VideoFrame currentFrame() const = 0;
    [[nodiscard]] virtual Subscription observeEvents(std::function<void(VideoPlayerEvent)> onEvent) = 0;
};

// What loading a video file found out.
struct VideoAsset {
    std::optional<double> duration;  // seconds; none when it could not be read
};

// Makes video players and reads video files. Main thread only.
class VideoBackend {
public:
    using AssetResult = std::function<void(std::optional<VideoAsset> asset, std::exception_ptr error)>;

    virtual ~VideoBackend() = default;

    // Loads `file` to learn whether it plays and how long it lasts, without showing it. `done` is
    // called once on a later turn: with the asset, or with no asset and the error when the file
    // is missing, unreadable or not a playable video.
    virtual void loadAsset(const std::filesystem::path& file, AssetResult done) = 0;
    virtual std::unique_ptr<VideoPlayer> makePlayer() = 0;
};

}  // namespace zelmor
