#pragma once

#include "platform/desktop/VideoBackend.h"

#include <memory>
#include <set>
#include <string>

namespace zelmor {

// Video over QtMultimedia: a `QMediaPlayer` without audio output (so always muted) drawing
// into a `QVideoSink`, whose last frame is kept so a finished video stays on its final frame.
// Chooses Qt's ffmpeg media backend unless QT_MEDIA_BACKEND says otherwise: the default one
// crashes without a display. Once no player or probe is left, the memory the media stack took
// goes back to the system (see Residency). Main thread only; needs a QCoreApplication.
class QtVideoBackend final : public VideoBackend {
public:
    // The media stack counts as what the process mapped after its first media object.
    QtVideoBackend();
    // The media stack counts as what the process mapped after `mappedBefore` was taken: the
    // files it mapped before loading the library that holds this backend.
    explicit QtVideoBackend(std::set<std::string> mappedBefore);

    void loadAsset(const std::filesystem::path& file, AssetResult done) override;
    std::unique_ptr<VideoPlayer> makePlayer() override;

    class Residency;  // counts the media objects alive; hands memory back after the last

private:
    explicit QtVideoBackend(std::shared_ptr<const std::set<std::string>> mappedBefore);

    std::shared_ptr<Residency> residency_;
};

}  // namespace zelmor
