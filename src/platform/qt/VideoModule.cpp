#include "VideoModule.h"

#include "QtVideoBackend.h"

#include <new>

namespace {

constexpr int vdpStatusNoImplementation = 1;  // VdpStatus VDP_STATUS_NO_IMPLEMENTATION

}  // namespace

zelmor::VideoBackend* zelmor_make_video_backend(const std::set<std::string>* mappedBefore)
{
    // No exception crosses into the program that loaded the module.
    try {
        if (mappedBefore == nullptr)
            return new zelmor::QtVideoBackend();
        return new zelmor::QtVideoBackend(*mappedBefore);
    } catch (...) {
        return nullptr;
    }
}

int vdp_device_create_x11(void*, int, std::uint32_t*, void**)
{
    return vdpStatusNoImplementation;
}
