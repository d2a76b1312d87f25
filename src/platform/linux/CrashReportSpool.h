#pragma once

#include "async/Task.h"
#include "platform/http/HttpTransport.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zelmor {

// The folder where crash reports wait to be sent: one text file per crash, named
// "crash-<seconds, 12 digits>-<nanoseconds, 9 digits>-<process id>.txt", so names sort by time.
class CrashReportSpool {
public:
    static constexpr std::size_t keptReports = 10;
    static constexpr double uploadTimeoutSeconds = 30;
    // A real report is a few KB; anything larger is not one of ours.
    static constexpr std::size_t largestReportBytes = 256 * 1024;

    explicit CrashReportSpool(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // $XDG_STATE_HOME/zelmor-prayer/crashes (~/.local/state/zelmor-prayer/crashes without it).
    static std::filesystem::path defaultFolder();

    // Writes a report's file name into `out` (at most `capacity` bytes, always terminated) without
    // allocating, so a signal handler may call it. Returns the name's length.
    static std::size_t formatReportName(char* out, std::size_t capacity, std::int64_t seconds,
                                        std::int64_t nanoseconds, std::int64_t processId);

    const std::filesystem::path& folder() const { return folder_; }

    // Creates the folder, readable by the user alone. Throws std::filesystem::filesystem_error.
    void prepare() const;
    // The reports, oldest first: regular files named as reports; other files, links included, are not.
    std::vector<std::filesystem::path> reports() const;
    // Removes all but the newest `keptReports`.
    void prune() const;

    // POSTs each report, oldest first, to `destination`. A 2xx answer deletes the report; any other
    // answer keeps it; a transfer that fails keeps it and the rest, and ends the upload. Only the
    // regular file itself is read (a link put in its place is not followed); a file larger than
    // `largestReportBytes` is deleted unsent.
    static Task<> upload(CrashReportSpool spool, std::shared_ptr<HttpTransport> transport, std::string destination);

private:
    std::filesystem::path folder_;
};

}  // namespace zelmor
