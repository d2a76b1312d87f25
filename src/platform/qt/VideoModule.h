#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace zelmor {
class VideoBackend;
}

// The video module, zelmor-prayer-video.so: QtVideoBackend with Qt Multimedia, FFmpeg and the
// codec and sound libraries they bring, loaded by LoadedVideoBackend when a video is first wanted
// so that a program that never shows one never maps them. These are its exported symbols.
extern "C" {

// Makes the module's backend, which the caller owns; null when it could not be made. `mappedBefore`
// are the files this process mapped before it loaded the module: whatever came since came with
// the media stack, and its pages go back to the system when no video is left. Main thread only;
// needs a QCoreApplication; never throws.
[[gnu::visibility("default")]] zelmor::VideoBackend* zelmor_make_video_backend(const std::set<std::string>* mappedBefore);

// libvdpau's entry point, answered by the module as libvdpau answers when it finds no driver for
// the display (VDP_STATUS_NO_IMPLEMENTATION), without looking for one. Qt 6.4's FFmpeg backend,
// when VA-API gives it no decoder, has FFmpeg try every other hardware decoder the codec knows,
// with no way to ask for none; where no VDPAU driver is installed (virtual machines, Xvfb, most
// machines without an NVIDIA or Radeon card) libvdpau then prints "Failed to open VDPAU backend
// ..." to standard error at every video. The dynamic linker takes a symbol from the module before
// the libraries it brought (libavutil, and libvdpau with it), so FFmpeg calls this one. Nothing
// is lost: FFmpeg decodes in software instead, and Qt 6.4 would copy a VDPAU frame back to memory
// anyway, as the backend does with every frame for its image.
[[gnu::visibility("default")]] int vdp_device_create_x11(void* display, int screen, std::uint32_t* device,
                                                         void** getProcAddress);
}

namespace zelmor {

inline constexpr const char* videoModuleEntryPoint = "zelmor_make_video_backend";
using MakeVideoBackend = decltype(&zelmor_make_video_backend);

}  // namespace zelmor
