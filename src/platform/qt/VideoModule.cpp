#include "VideoModule.h"

#include "QtVideoBackend.h"

#include <new>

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
