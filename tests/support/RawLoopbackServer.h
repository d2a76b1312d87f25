#pragma once

#include <string>
#include <thread>

namespace zelmor::testing {

// A TCP server on 127.0.0.1 that answers every connection with bytes exactly as given, for answers
// no well-behaved HTTP server gives: a body cut off, silence after the headers. It reads the request
// head, writes `answer`, then closes the connection, or with `holdOpen` keeps it open until the
// server is destroyed. Runs on its own thread.
class RawLoopbackServer {
public:
    explicit RawLoopbackServer(std::string answer, bool holdOpen = false);
    ~RawLoopbackServer();
    RawLoopbackServer(const RawLoopbackServer&) = delete;
    RawLoopbackServer& operator=(const RawLoopbackServer&) = delete;

    // "http://127.0.0.1:<port>"
    std::string baseUrl() const;

private:
    void serve();
    void answer(int connection);
    bool waitReadable(int fd) const;  // false once the server stops

    std::string answer_;
    bool holdOpen_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};  // a pipe: writing to it wakes the thread to stop
    int port_ = 0;
    std::thread thread_;
};

}  // namespace zelmor::testing
