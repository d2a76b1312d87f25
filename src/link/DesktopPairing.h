#pragma once

#include <string>

namespace zelmor {

// One pairing session: the token the phone presents, the URL its QR code holds and when it ends.
struct DesktopPairing {
    std::string pairingToken;
    std::string qrUrl;       // always parses as a URL
    double expiresAt = 0;    // seconds since the Unix epoch

    friend bool operator==(const DesktopPairing&, const DesktopPairing&) = default;
};

}  // namespace zelmor
