#pragma once

#include <set>
#include <string>

namespace zelmor {
class VideoBackend;
}

// The video module, zelmor-prayer-video.so: QtVideoBackend with Qt Multimedia, FFmpeg and the
// codec and sound libraries they bring, loaded by LoadedVideoBackend when a video is first wanted
// so that a program that never shows one never maps them. This is its one exported symbol.
extern "C" {

// Makes the module's backend, which the caller owns; null when it could not be made. `mappedBefore`
// are the files this process mapped before it loaded the module: whatever came since came with
// the media stack, and its pages go back to the system when no video is left. Main thread only;
// needs a QCoreApplication; never throws.
[[gnu::visibility("default")]] zelmor::VideoBackend* zelmor_make_video_backend(const std::set<std::string>* mappedBefore);
}

namespace zelmor {

inline constexpr const char* videoModuleEntryPoint = "zelmor_make_video_backend";
using MakeVideoBackend = decltype(&zelmor_make_video_backend);

}  // namespace zelmor
