/*
 * Manages the crash report folder. The signal handler names new files through formatReportName,
 * start-up code creates and trims the folder, and upload reads each report and posts it. Reports
 * are regular files named crash-*.txt, sorted by path, which orders them by time because the
 * numbers in the names are zero-padded.
 */
#include "platform/linux/CrashReportSpool.h"

#include "platform/files/XdgFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace zelmor {

namespace {

// Writes `value` in decimal, zero-padded to `width` digits; returns the digits written.
std::size_t formatNumber(char* out, std::size_t capacity, std::int64_t value, std::size_t width)
{
    char digits[24];
    std::size_t count = 0;
    // The magnitude is computed in unsigned arithmetic, so even the most negative value has one;
    // the sign itself is never written.
    auto magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    // Pads with leading zeros: 42 at width 12 gives "000000000042", and a number longer than width
    // keeps all its digits.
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

// What reading a report found.
struct ReportText {
    std::optional<std::string> text;  // none: not sent
    bool tooLarge = false;             // such a file is no report of ours and is deleted
};

// Reads the regular file `path` itself, never what a link there points to, up to the size cap.
ReportText readReport(const std::filesystem::path& path)
{
    // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps it from waiting on a
    // FIFO placed in the folder.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    ReportText result;
    struct stat info {};
    // A failed fstat or a file that is not regular yields neither text nor tooLarge, so upload
    // skips it without deleting it.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        if (std::uint64_t(info.st_size) > CrashReportSpool::largestReportBytes) {
            result.tooLarge = true;
        } else {
            // One byte more than allowed tells a file that grew since.
            std::string text(CrashReportSpool::largestReportBytes + 1, '\0');
            std::size_t length = 0;
            while (length < text.size()) {
                const auto count = ::read(fd, text.data() + length, text.size() - length);
                // An interrupted read is retried; end of file or any other error ends the loop
                // with what has been read so far.
                if (count < 0 && errno == EINTR)
                    continue;
                if (count <= 0)
                    break;
                length += std::size_t(count);
            }
            if (length > CrashReportSpool::largestReportBytes) {
                result.tooLarge = true;
            } else {
                text.resize(length);
                result.text = std::move(text);
            }
        }
    }
    ::close(fd);
    return result;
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
    // create_directories succeeds when the folder already exists; permissions then replaces
    // whatever mode it had with owner-only read, write and search.
    std::filesystem::create_directories(folder_);
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
}

std::vector<std::filesystem::path> CrashReportSpool::reports() const
{
    std::vector<std::filesystem::path> found;
    std::error_code error;
    // A folder that cannot be opened gives an end iterator and no reports. symlink_status looks at
    // the entry itself, so a link is never listed, even one pointing to a regular file.
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error))
        if (entry.symlink_status(error).type() == std::filesystem::file_type::regular &&
            isReportName(entry.path().filename().string()))
            found.push_back(entry.path());
    // All paths share the folder, so sorting them sorts the names, which puts the oldest first.
    std::ranges::sort(found);
    return found;
}

void CrashReportSpool::prune() const
{
    auto found = reports();
    // With 13 reports and keptReports 10, excess is 3 and the three oldest are removed; with 10 or
    // fewer, none are.
    const std::size_t excess = found.size() > keptReports ? found.size() - keptReports : 0;
    std::error_code ignored;  // a report that cannot be removed is simply kept
    for (std::size_t i = 0; i < excess; ++i)
        std::filesystem::remove(found[i], ignored);
}

Task<> CrashReportSpool::upload(CrashReportSpool spool, std::shared_ptr<HttpTransport> transport,
                                std::string destination)
{
    for (const auto& report : spool.reports()) {
        auto read = readReport(report);
        // A report that is too large is deleted here; its text is empty, so the check below moves
        // on without sending it.
        if (read.tooLarge) {
            std::error_code ignored;
            std::filesystem::remove(report, ignored);
        }
        if (!read.text)
            continue;
        HttpRequest request;
        request.method = "POST";
        request.url = destination;
        request.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
        request.body = std::move(*read.text);
        request.timeoutSeconds = uploadTimeoutSeconds;
        HttpResponse response;
        try {
            // Only HttpTransportError is caught here; an answer outside 2xx is not an error and
            // simply leaves the report in place.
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
