#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pelorix::testing {

// An HTTPS server on 127.0.0.1 for one test: a throwaway self-signed certificate made at start,
// and an answer chosen by a script for each request. Nothing leaves the machine.
class ScriptedHttpsServer {
public:
    struct Answer {
        int status = 200;
        std::string body;
        std::chrono::milliseconds delay{0};  // before the answer is written
    };
    using Script = std::function<Answer(const std::string& request)>;

    explicit ScriptedHttpsServer(Script script);
    ~ScriptedHttpsServer();
    ScriptedHttpsServer(const ScriptedHttpsServer&) = delete;
    ScriptedHttpsServer& operator=(const ScriptedHttpsServer&) = delete;

    std::string url(const std::string& path = "/ip") const;
    // The PEM file of the server's certificate, for the client to trust.
    const std::string& certificateFile() const { return certificateFile_; }
    std::vector<std::string> requests() const;

private:
    void serve();
    void answer(int connection);

    struct TLS;
    std::unique_ptr<TLS> tls_;
    Script script_;
    int listener_ = -1;
    int port_ = 0;
    std::string directory_;
    std::string certificateFile_;
    mutable std::mutex lock_;
    std::vector<std::string> requests_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace pelorix::testing
