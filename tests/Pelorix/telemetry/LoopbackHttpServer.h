#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pelorix::testing {

// A plain HTTP server on 127.0.0.1 for one test. Each request is read whole (its body by
// Content-Length), kept, and answered as the script says. Nothing leaves the machine.
class LoopbackHttpServer {
public:
    struct Request {
        std::string method;
        std::string target;                          // path and query
        std::map<std::string, std::string> headers;  // names lower-cased
        std::string body;
    };
    struct Answer {
        int status = 200;
        std::string body = "1";
    };
    using Script = std::function<Answer(const Request&, std::size_t index)>;

    explicit LoopbackHttpServer(Script script);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // "http://127.0.0.1:<port>"
    std::string origin() const;
    std::vector<Request> requests() const;
    // Connections accepted so far, answered or not.
    std::size_t connectionCount() const;

private:
    void serve();
    void answer(int connection);

    Script script_;
    int listener_ = -1;
    int port_ = 0;
    mutable std::mutex lock_;
    std::vector<Request> requests_;
    std::size_t connections_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace pelorix::testing
