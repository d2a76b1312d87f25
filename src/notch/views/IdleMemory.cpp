#include "IdleMemory.h"

#include <QThreadPool>

#include <malloc.h>

namespace zelmor {

void releaseIdleMemory()
{
    // Removes the pool's threads only once none is busy: with no time to wait, none is waited for.
    QThreadPool::globalInstance()->waitForDone(0);
    malloc_trim(0);
}

}  // namespace zelmor
