#pragma once
// A scripted HTTP/1.1 endpoint on 127.0.0.1 for the provider's tests: it
// records every request and answers each with bytes of the test's choosing,
// one connection at a time.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zorva::testing {

struct HttpRequest {
    std::string head;  // request line and header lines, up to the blank line
    std::string body;
    std::string request_line() const { return head.substr(0, head.find("\r\n")); }
};

struct HttpAnswer {
    std::string bytes;
    // Keep the connection open after the bytes until the client closes it.
    bool hold = false;
};

// "HTTP/1.1 200 OK" with a Content-Length and `body`.
std::string http_response(std::string_view status_line, std::string_view body);

class FakeHttpServer {
public:
    using Script = std::function<HttpAnswer(const HttpRequest&)>;

    explicit FakeHttpServer(Script script);
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    std::uint16_t port() const noexcept { return port_; }
    std::string url(std::string_view path = "") const;
    std::vector<HttpRequest> requests() const;
    // Waits until `count` requests have been read.
    bool wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const;
    // Waits until the client has closed `count` held connections.
    bool wait_for_closed(std::size_t count, std::chrono::milliseconds limit) const;

private:
    void serve();
    void handle(int fd);

    Script script_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<HttpRequest> requests_;
    std::size_t closed_by_client_ = 0;
    std::thread thread_;
};

}  // namespace zorva::testing
