/*
 * Runs a scripted HTTP server on the loopback interface, so that client code can be tested without
 * a network. The constructor opens the listener and starts a thread, which takes connections one
 * after another, reads a request, gets the answer from the script, records the request and sends
 * the bytes. Tests wait on the recorded requests and on the count of connections closed by the
 * client, both guarded by mutex_ and announced through changed_. The destructor stops the thread
 * before it closes the listener.
 */
#include "providers/fake_http.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cctype>
#include <stdexcept>

namespace zorva::testing {
namespace {

// Waits for the socket to be readable, checking `stop` every 50 ms.
bool readable(int fd, const std::atomic<bool>& stop) {
    while (!stop.load()) {
        // A timeout and a poll error both lead back to the check of stop. A closed peer counts as
        // readable, and the following recv then returns 0.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0) return true;
    }
    return false;
}

std::size_t content_length(std::string_view head) {
    std::size_t at = 0;
    // The search starts behind the first line break, which skips the request line. Names are
    // compared in lower case, and stoul passes over the blank after the colon. Without the header
    // the length is 0.
    while ((at = head.find("\r\n", at)) != std::string_view::npos) {
        at += 2;
        const std::string_view rest = head.substr(at);
        constexpr std::string_view name = "content-length:";
        if (rest.size() > name.size()) {
            std::string lowered(rest.substr(0, name.size()));
            for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lowered == name) return std::stoul(std::string(rest.substr(name.size())));
        }
    }
    return 0;
}

}  // namespace

std::string http_response(std::string_view status_line, std::string_view body) {
    return fmt::format("{}\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}", status_line, body.size(), body);
}

FakeHttpServer::FakeHttpServer(Script script) : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port in addr is still 0, so bind picks a free one, and getsockname then writes it back
    // into addr.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(addr.sin_port);
    // Started last, because serve() uses the listener at once.
    thread_ = std::thread([this] { serve(); });
}

FakeHttpServer::~FakeHttpServer() {
    stop_.store(true);
    // The thread still polls listener_ until it sees the flag, within about 50 ms when idle, so
    // the join has to come before the close.
    thread_.join();
    ::close(listener_);
}

std::string FakeHttpServer::url(std::string_view path) const { return fmt::format("http://127.0.0.1:{}{}", port_, path); }

std::vector<HttpRequest> FakeHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool FakeHttpServer::wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

bool FakeHttpServer::wait_for_closed(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return closed_by_client_ >= count; });
}

void FakeHttpServer::serve() {
    while (readable(listener_, stop_)) {
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) continue;
        handle(fd);
        ::close(fd);
    }
}

void FakeHttpServer::handle(int fd) {
    std::string data;
    char buf[65536];
    std::size_t head_end = std::string::npos;
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
        if (!readable(fd, stop_)) return;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        data.append(buf, static_cast<std::size_t>(n));
    }
    // One recv may bring the head and part of the body together. What follows the blank line is
    // kept as the start of the body.
    HttpRequest request{data.substr(0, head_end), data.substr(head_end + 4)};
    const std::size_t length = content_length(request.head);
    while (request.body.size() < length) {
        if (!readable(fd, stop_)) return;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        request.body.append(buf, static_cast<std::size_t>(n));
    }
    const HttpAnswer answer = script_(request);
    {
        std::lock_guard lock(mutex_);
        // Recorded before the answer is sent, so a client that has its response will find its
        // request in requests(). The script has already run, so the request can be moved.
        requests_.push_back(std::move(request));
        changed_.notify_all();
    }
    for (std::size_t sent = 0; sent < answer.bytes.size();) {
        // send may take just part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection
        // closed by the client into an error return instead of a SIGPIPE that would end the test
        // process.
        const ssize_t n = ::send(fd, answer.bytes.data() + sent, answer.bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
    if (!answer.hold) return;
    // A held connection stays open until the client closes it or the server stops. Anything it
    // still sends is discarded, and no other connection is accepted meanwhile.
    while (readable(fd, stop_)) {
        if (::recv(fd, buf, sizeof buf, 0) <= 0) {
            std::lock_guard lock(mutex_);
            ++closed_by_client_;
            changed_.notify_all();
            return;
        }
    }
}

}  // namespace zorva::testing
