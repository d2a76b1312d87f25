#pragma once

#include "async/Executor.h"
#include "platform/http/HttpTransport.h"

#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelmor {

struct QueryItem {
    std::string name;
    std::string value;
};

// GET requests to the public geocoding service, as its usage policy asks: every request names
// the application in its User-Agent, and requests start at least a second apart, whichever
// caller sends them. Share one client between every user of the service.
class NominatimClient {
public:
    static constexpr std::string_view defaultBaseUrl = "https://nominatim.openstreetmap.org";
    // The environment variable that overrides it, by overriddenHttpUrl's rule.
    static constexpr std::string_view baseUrlVariable = "ZELMOR_GEOCODER_BASE_URL";
    static constexpr std::string_view userAgent = "ZelmorPrayer/1.0 (prayer times app)";
    static constexpr double minimumSpacingSeconds = 1;
    static constexpr double timeoutSeconds = 60;

    NominatimClient(std::shared_ptr<HttpTransport> transport, Executor& executor,
                    std::string baseUrl = std::string(defaultBaseUrl));

    // GET `path` with the query items percent-encoded in the given order. Any answer is
    // returned whatever its status; a failed transfer throws as the transport does.
    Task<HttpResponse> get(std::string_view path, const std::vector<QueryItem>& query) const;

private:
    struct Pacing {
        Executor& executor;
        double nextStart = -std::numeric_limits<double>::infinity();  // monotonic; none may start before
    };

    std::string url(std::string_view path, const std::vector<QueryItem>& query) const;

    static Task<HttpResponse> send(std::shared_ptr<HttpTransport> transport, std::shared_ptr<Pacing> pacing,
                                   HttpRequest request);

    std::shared_ptr<HttpTransport> transport_;
    std::shared_ptr<Pacing> pacing_;
    std::string baseUrl_;
};

// Encodes everything but the unreserved characters (letters, digits, "-", ".", "_", "~"), so
// "&", "=", "+" and non-ASCII bytes reach the service as the caller wrote them.
std::string percentEncodeQueryValue(std::string_view text);

}  // namespace zelmor
