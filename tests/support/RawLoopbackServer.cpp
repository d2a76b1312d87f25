/*
 * Serves one connection at a time on a background thread: serve() waits on the listener and hands
 * each accepted connection to answer(), which reads the request head, sends the canned bytes and
 * may then wait for shutdown. Every wait goes through waitReadable(), which also watches the stop
 * pipe, so the destructor's single byte ends whichever wait the thread is in.
 */
#include "RawLoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace zelmor::testing {

RawLoopbackServer::RawLoopbackServer(std::string answer, bool holdOpen) : answer_(std::move(answer)), holdOpen_(holdOpen)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is zero, so bind picks a free one; getsockname then reads it back into `address`.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(stop_, O_CLOEXEC) != 0)
        throw std::runtime_error("raw loopback server could not listen");
    port_ = ntohs(address.sin_port);
    // Started last, once every descriptor the thread uses exists.
    thread_ = std::thread([this] { serve(); });
}

RawLoopbackServer::~RawLoopbackServer()
{
    // Wake the thread before joining it, and close descriptors only afterwards, so the thread
    // never polls a closed one.
    const char wake = 0;
    (void)!::write(stop_[1], &wake, 1);
    thread_.join();
    ::close(listener_);
    ::close(stop_[0]);
    ::close(stop_[1]);
}

std::string RawLoopbackServer::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

bool RawLoopbackServer::waitReadable(int fd) const
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0) {
    }
    // The pipe is never drained, so once the stop byte is written every later call returns false
    // at once.
    return (fds[1].revents & POLLIN) == 0;
}

void RawLoopbackServer::serve()
{
    while (waitReadable(listener_)) {
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        answer(connection);
        ::close(connection);
    }
}

void RawLoopbackServer::answer(int connection)
{
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (!waitReadable(connection))
            return;
        const auto received = ::recv(connection, buffer, sizeof buffer, 0);
        if (received <= 0)
            return;
        head.append(buffer, std::size_t(received));
    }
    (void)!::send(connection, answer_.data(), answer_.size(), MSG_NOSIGNAL);
    if (holdOpen_)
        waitReadable(stop_[0]);
}

}  // namespace zelmor::testing
