#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace zelmor::testing {

// An HTTP server on 127.0.0.1 with an OS-chosen port, for tests: script the answers per
// method and path, then inspect the requests it received. Runs on its own thread.
class LoopbackHttpServer {
public:
    struct Request {
        std::string method;
        std::string path;    // without the query
        std::string target;  // path and query exactly as sent
        std::multimap<std::string, std::string> query;  // decoded
        std::multimap<std::string, std::string> headers;  // names in lower case
        std::string body;

        std::string header(const std::string& lowerCaseName) const;
    };
    struct Response {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        std::string contentType = "application/json";
        bool hang = false;  // never answer (until the server stops): for time-outs and cancellation
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // "http://127.0.0.1:<port>"
    std::string baseUrl() const;
    int port() const { return port_; }

    // Answers every request to `method` + `path`; unscripted requests get 404.
    void script(const std::string& method, const std::string& path, Response response);
    std::vector<Request> requests() const;

private:
    Response answer(const Request& request);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
    std::map<std::pair<std::string, std::string>, Response> scripts_;
    std::vector<Request> requests_;
};

}  // namespace zelmor::testing
