#pragma once

#include <cstdint>
#include <span>

namespace zelmor {

// Bytes from a cryptographically secure generator.
class SecureRandom {
public:
    virtual ~SecureRandom() = default;
    // Fills `bytes` entirely, or returns false (and the bytes are not to be used).
    virtual bool fill(std::span<std::uint8_t> bytes) = 0;
};

// The kernel's generator, getrandom(2); an interrupted call is retried.
class SystemSecureRandom final : public SecureRandom {
public:
    bool fill(std::span<std::uint8_t> bytes) override;
};

}  // namespace zelmor
