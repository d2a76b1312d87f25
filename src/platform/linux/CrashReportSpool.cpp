#include "platform/linux/CrashReportSpool.h"

#include "platform/XdgFolders.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace zelmor {

namespace {

// Writes `value` in decimal, zero-padded to `width` digits; returns the digits written.
std::size_t formatNumber(char* out, std::size_t capacity, std::int64_t value, std::size_t width)
{
    char digits[24];
    std::size_t count = 0;
    auto magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    while (count < width && count < sizeof digits)
        digits[count++] = '0';
    std::size_t written = 0;
    while (count > 0 && written < capacity)
        out[written++] = digits[--count];
    return written;
}

std::size_t append(char* out, std::size_t capacity, std::size_t at, const char* text)
{
    while (*text && at + 1 < capacity)
        out[at++] = *text++;
    return at;
}

bool isReportName(const std::string& name)
{
    return name.starts_with("crash-") && name.ends_with(".txt");
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

std::filesystem::path CrashReportSpool::defaultFolder()
{
    return xdgStateHome() / "zelmor-prayer" / "crashes";
}

std::size_t CrashReportSpool::formatReportName(char* out, std::size_t capacity, std::int64_t seconds,
                                               std::int64_t nanoseconds, std::int64_t processId)
{
    if (capacity == 0)
        return 0;
    std::size_t at = append(out, capacity, 0, "crash-");
    at += formatNumber(out + at, capacity - 1 - at, seconds, 12);
    at = append(out, capacity, at, "-");
    at += formatNumber(out + at, capacity - 1 - at, nanoseconds, 9);
    at = append(out, capacity, at, "-");
    at += formatNumber(out + at, capacity - 1 - at, processId, 1);
    at = append(out, capacity, at, ".txt");
    out[at] = '\0';
    return at;
}

void CrashReportSpool::prepare() const
{
    std::filesystem::create_directories(folder_);
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
}

std::vector<std::filesystem::path> CrashReportSpool::reports() const
{
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error))
        if (entry.is_regular_file(error) && isReportName(entry.path().filename().string()))
            found.push_back(entry.path());
    std::ranges::sort(found);
    return found;
}

void CrashReportSpool::prune() const
{
    auto found = reports();
    const std::size_t excess = found.size() > keptReports ? found.size() - keptReports : 0;
    std::error_code ignored;  // a report that cannot be removed is simply kept
    for (std::size_t i = 0; i < excess; ++i)
        std::filesystem::remove(found[i], ignored);
}

Task<> CrashReportSpool::upload(CrashReportSpool spool, std::shared_ptr<HttpTransport> transport,
                                std::string destination)
{
    for (const auto& report : spool.reports()) {
        HttpRequest request;
        request.method = "POST";
        request.url = destination;
        request.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
        request.body = readFile(report);
        request.timeoutSeconds = uploadTimeoutSeconds;
        HttpResponse response;
        try {
            response = co_await transport->send(std::move(request));
        } catch (const HttpTransportError&) {
            co_return;  // the service is out of reach: every report waits for the next start
        }
        if (response.statusCode >= 200 && response.statusCode <= 299) {
            std::error_code ignored;  // one left behind is sent again next time
            std::filesystem::remove(report, ignored);
        }
    }
}

}  // namespace zelmor
