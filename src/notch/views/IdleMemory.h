#pragma once

namespace zelmor {

// For after a large view and its images have gone: ends the idle threads Qt keeps for half a
// minute for its image conversions and scaling (a later conversion starts them again), and hands
// the heap's free pages back to the system, which the allocator otherwise keeps where a page is
// still partly in use. Returns at once, ending no thread, while a task of Qt's pool still runs.
void releaseIdleMemory();

}  // namespace zelmor
