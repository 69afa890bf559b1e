#pragma once
// A loopback TCP forwarder to put between a client and the test server, to
// make the link misbehave: stall() keeps the connections made so far open but
// passes nothing on any more (a link that stops answering without closing),
// stop() closes them and every new one at once until start(). The port stays
// bound all along: freed, it could be taken by another process's forwarder (the
// Python tests run beside these), and a reconnection would pass through it.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zorva::testing {

class TcpForwarder {
public:
    // Forwards to the host and port of `dsn`, a URL of the form
    // postgresql://user:password@host:port/database.
    explicit TcpForwarder(const std::string& dsn) {
        const auto at = dsn.find('@');
        const auto colon = dsn.find(':', at);
        const auto slash = dsn.find('/', at);
        if (at == std::string::npos || colon == std::string::npos || slash == std::string::npos || colon > slash) {
            throw std::runtime_error("no host:port in " + dsn);
        }
        head_ = dsn.substr(0, at + 1);
        tail_ = dsn.substr(slash);
        target_host_ = dsn.substr(at + 1, colon - at - 1);
        target_port_ = std::stoi(dsn.substr(colon + 1, slash - colon - 1));
        listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 16) != 0) {
            ::close(listen_fd_);
            throw std::runtime_error("forwarder cannot listen");
        }
        socklen_t len = sizeof addr;
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        running_ = true;
        acceptor_ = std::thread([this] { accept_loop(); });
    }
    ~TcpForwarder() {
        stop();
        running_ = false;
        if (acceptor_.joinable()) acceptor_.join();
        ::close(listen_fd_);
    }
    TcpForwarder(const TcpForwarder&) = delete;
    TcpForwarder& operator=(const TcpForwarder&) = delete;

    // The DSN with the forwarder in place of the server.
    std::string dsn() const { return head_ + "127.0.0.1:" + std::to_string(port_) + tail_; }

    void start() {
        std::lock_guard lock(mutex_);
        refusing_ = false;
    }

    void stall() {
        std::lock_guard lock(mutex_);
        for (auto& link : links_) link->stalled = true;
    }

    void stop() {
        std::vector<std::thread> threads;
        std::vector<std::shared_ptr<Link>> links;
        {
            std::lock_guard lock(mutex_);
            refusing_ = true;
            for (auto& link : links_) link->closing = true;
            threads.swap(threads_);
            links.swap(links_);
        }
        for (auto& t : threads) t.join();
    }

private:
    struct Link {
        int a = -1;
        int b = -1;
        std::atomic<bool> stalled{false};
        std::atomic<bool> closing{false};
        ~Link() {
            if (a >= 0) ::close(a);
            if (b >= 0) ::close(b);
        }
    };

    int connect_target() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(target_port_));
        ::inet_pton(AF_INET, target_host_ == "localhost" ? "127.0.0.1" : target_host_.c_str(), &addr.sin_addr);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    void accept_loop() {
        while (running_) {
            pollfd p{listen_fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int client = ::accept(listen_fd_, nullptr, nullptr);
            if (client < 0) continue;
            std::lock_guard lock(mutex_);
            if (refusing_) {
                ::close(client);
                continue;
            }
            auto link = std::make_shared<Link>();
            link->a = client;
            link->b = connect_target();
            if (link->b < 0) continue;
            links_.push_back(link);
            threads_.emplace_back([link] { pump(*link); });
        }
    }

    // Passes bytes both ways; when either side ends, ends the other too.
    static void pump(Link& link) {
        pass(link);
        ::shutdown(link.a, SHUT_RDWR);
        ::shutdown(link.b, SHUT_RDWR);
    }

    static void pass(Link& link) {
        char buffer[16384];
        while (!link.closing) {
            pollfd p[2] = {{link.a, POLLIN, 0}, {link.b, POLLIN, 0}};
            if (::poll(p, 2, 20) <= 0 || link.stalled) continue;
            for (int i = 0; i < 2; ++i) {
                if (p[i].revents == 0) continue;
                const ssize_t n = ::read(p[i].fd, buffer, sizeof buffer);
                if (n <= 0) return;
                const int to = i == 0 ? link.b : link.a;
                for (ssize_t off = 0; off < n;) {
                    const ssize_t w = ::send(to, buffer + off, static_cast<std::size_t>(n - off), MSG_NOSIGNAL);
                    if (w <= 0) return;
                    off += w;
                }
            }
        }
    }

    std::string head_;  // up to the host
    std::string tail_;  // from the path on
    std::string target_host_;
    int target_port_ = 0;
    int port_ = 0;
    int listen_fd_ = -1;
    std::atomic<bool> running_{false};
    std::mutex mutex_;
    bool refusing_ = false;  // under mutex_
    std::vector<std::shared_ptr<Link>> links_;
    std::thread acceptor_;
    std::vector<std::thread> threads_;
};

}  // namespace zorva::testing
