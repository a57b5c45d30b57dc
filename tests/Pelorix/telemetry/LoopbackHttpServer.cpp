#include "LoopbackHttpServer.h"

#include "tests/support/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace pelorix::testing {

LoopbackHttpServer::LoopbackHttpServer(Script script) : script_(std::move(script)) {
    ::signal(SIGPIPE, SIG_IGN);
    listener_ = pelorix::testing::listenOnLoopback(port_);
    thread_ = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
}

std::string LoopbackHttpServer::origin() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const {
    std::lock_guard guard(lock_);
    return requests_;
}

std::size_t LoopbackHttpServer::connectionCount() const {
    std::lock_guard guard(lock_);
    return connections_;
}

void LoopbackHttpServer::serve() {
    for (;;) {
        pollfd waiting{listener_, POLLIN, 0};
        ::poll(&waiting, 1, 20);
        {
            std::lock_guard guard(lock_);
            if (stopping_) return;
        }
        if (!(waiting.revents & POLLIN)) continue;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        {
            std::lock_guard guard(lock_);
            ++connections_;
        }
        answer(connection);
        ::close(connection);
    }
}

void LoopbackHttpServer::answer(int connection) {
    std::string data;
    char buffer[4096];
    auto headerEnd = std::string::npos;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const auto read = ::recv(connection, buffer, sizeof buffer, 0);
        if (read <= 0) return;
        data.append(buffer, static_cast<std::size_t>(read));
    }
    Request request;
    const auto requestLineEnd = data.find("\r\n");
    const auto requestLine = data.substr(0, requestLineEnd);
    const auto firstSpace = requestLine.find(' ');
    const auto secondSpace = requestLine.find(' ', firstSpace + 1);
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    std::size_t lineStart = requestLineEnd + 2;
    while (lineStart < headerEnd) {
        const auto lineEnd = data.find("\r\n", lineStart);
        const auto line = data.substr(lineStart, lineEnd - lineStart);
        const auto colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            request.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
        }
        lineStart = lineEnd + 2;
    }
    const auto contentLength =
        request.headers.count("content-length") ? std::stoul(request.headers["content-length"]) : 0;
    request.body = data.substr(headerEnd + 4);
    while (request.body.size() < contentLength) {
        const auto read = ::recv(connection, buffer, sizeof buffer, 0);
        if (read <= 0) break;
        request.body.append(buffer, static_cast<std::size_t>(read));
    }
    std::size_t index = 0;
    {
        std::lock_guard guard(lock_);
        index = requests_.size();
        requests_.push_back(request);
    }
    const Answer reply = script_(request, index);
    const std::string response =
        "HTTP/1.1 " + std::to_string(reply.status) +
        " Scripted\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(reply.body.size()) +
        "\r\nConnection: close\r\n\r\n" + reply.body;
    ::send(connection, response.data(), response.size(), MSG_NOSIGNAL);
}

}  // namespace pelorix::testing
