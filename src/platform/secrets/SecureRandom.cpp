/*
 * Fills the span from getrandom, calling again until every byte is written.
 */
#include "platform/secrets/SecureRandom.h"

#include <cerrno>
#include <sys/random.h>

namespace zelmor {

bool SystemSecureRandom::fill(std::span<std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::getrandom(bytes.data() + done, bytes.size() - done, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero return counts as failure, so the loop never spins without progress.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace zelmor
