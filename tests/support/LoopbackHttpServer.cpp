/*
 * Serves scripted HTTP answers on a loopback port from a background cpp-httplib thread. One
 * handler, registered for five methods and every path, turns each httplib request into a Request,
 * passes it to answer, and writes the returned Response back. answer records the request and looks
 * up its script under mutex_, which the test thread also takes in script and requests.
 */
#include "LoopbackHttpServer.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace zelmor::testing {

namespace {

std::string lowerCase(std::string text)
{
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}  // namespace

std::string LoopbackHttpServer::Request::header(const std::string& lowerCaseName) const
{
    // A missing header yields an empty string; when a name repeats, one of its values is returned.
    auto found = headers.find(lowerCaseName);
    return found == headers.end() ? std::string() : found->second;
}

LoopbackHttpServer::LoopbackHttpServer() : server_(std::make_unique<httplib::Server>())
{
    auto handle = [this](const httplib::Request& in, httplib::Response& out) {
        Request request{in.method, in.path, in.target, {}, {}, in.body};
        for (const auto& [name, value] : in.params)
            request.query.emplace(name, value);
        for (const auto& [name, value] : in.headers)
            request.headers.emplace(lowerCase(name), value);
        const Response response = answer(request);
        out.status = response.status;
        for (const auto& [name, value] : response.headers)
            out.set_header(name, value);
        out.set_content(response.body, response.contentType);
    };
    const std::string anyPath = ".*";
    server_->Get(anyPath, handle);
    server_->Post(anyPath, handle);
    server_->Put(anyPath, handle);
    server_->Patch(anyPath, handle);
    server_->Delete(anyPath, handle);
    // bind_to_any_port also listens, so connections queue up before the thread runs.
    server_->set_keep_alive_max_count(1);  // no idle connections left to wait for at shutdown
    // The OS picks the port; httplib reports a failed bind as -1.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("loopback server could not bind");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() is a no-op until the loop runs, so a server destroyed at once would never end.
    while (!server_->is_running())
        std::this_thread::yield();
}

// stopping_ is set and waiters are woken before stop and join, so a handler blocked in answer on a
// hanging script returns and the server thread can finish.
LoopbackHttpServer::~LoopbackHttpServer()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    released_.notify_all();
    server_->stop();
    thread_.join();
}

std::string LoopbackHttpServer::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

void LoopbackHttpServer::script(const std::string& method, const std::string& path, Response response)
{
    std::lock_guard lock(mutex_);
    scripts_[{method, path}] = std::move(response);
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

LoopbackHttpServer::Response LoopbackHttpServer::answer(const Request& request)
{
    std::unique_lock lock(mutex_);
    requests_.push_back(request);
    // Keys are the exact method and the path without its query, so GET "/a?x=1" matches a script
    // for {"GET", "/a"}. Unscripted requests are still recorded above.
    auto found = scripts_.find({request.method, request.path});
    if (found == scripts_.end())
        return Response{404, {}, "not scripted", "text/plain", false};
    Response response = found->second;
    // The lock is released while waiting, so scripts and requests stay usable during a hang; once
    // stopped, the scripted response is returned anyway.
    if (response.hang)
        released_.wait(lock, [this] { return stopping_; });
    return response;
}

}  // namespace zelmor::testing
