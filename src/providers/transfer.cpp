#include "providers/transfer.hpp"

#include <poll.h>
#include <unistd.h>

#include <asio/posix/stream_descriptor.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace zorva::providers {
namespace {

constexpr int kRead = 0;
constexpr int kWrite = 1;
constexpr int kWantBit[2] = {CURL_POLL_IN, CURL_POLL_OUT};
constexpr int kSelect[2] = {CURL_CSELECT_IN, CURL_CSELECT_OUT};
constexpr short kPollEvents[2] = {POLLIN, POLLOUT};
constexpr asio::posix::descriptor_base::wait_type kWaitType[2] = {asio::posix::descriptor_base::wait_read,
                                                                   asio::posix::descriptor_base::wait_write};

bool ready_now(int fd, short events) {
    pollfd p{fd, events, 0};
    // An error or a hang-up counts as ready: libcurl finds out which on its next look.
    return ::poll(&p, 1, 0) > 0 && p.revents != 0;
}

// One socket libcurl asked to have watched. The descriptor object only
// borrows the socket: libcurl opens and closes it.
struct Watch {
    Watch(const asio::any_io_executor& ex, curl_socket_t s) : descriptor(ex), fd(s) {}
    asio::posix::stream_descriptor descriptor;
    curl_socket_t fd;
    int wanted = 0;                  // CURL_POLL_IN / CURL_POLL_OUT bits
    bool waiting[2] = {false, false};  // a reactor wait is queued, per direction
    bool posted[2] = {false, false};   // a call into libcurl is posted, per direction
    bool gone = false;               // libcurl no longer uses the socket
};
using WatchPtr = std::shared_ptr<Watch>;

// The multi handle of one transfer and what drives it. Every callback of
// libcurl and every handler here runs on the transfer's executor (the calling
// task's strand), one at a time; handlers that outlive the transfer hold the
// driver alive and find it closed.
class Driver : public std::enable_shared_from_this<Driver> {
public:
    explicit Driver(const asio::any_io_executor& ex)
        : ex_(ex), timer_(ex), done_(ex, std::chrono::steady_clock::time_point::max()) {}
    ~Driver() { close(); }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    void start(CURL* easy) {
        multi_ = curl_multi_init();
        if (multi_ == nullptr) throw std::bad_alloc();
        curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &Driver::on_socket);
        curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &Driver::on_timer);
        curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
        // Sockets are closed through here so that the reactor lets go of a
        // socket before its number can be handed out again.
        curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &Driver::on_close_socket);
        curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
        const CURLMcode rc = curl_multi_add_handle(multi_, easy);
        if (rc == CURLM_OUT_OF_MEMORY) throw std::bad_alloc();
        if (rc != CURLM_OK) throw std::runtime_error(curl_multi_strerror(rc));
        easy_ = easy;
    }

    // Ends the transfer, finished or not, and closes its connections.
    void close() noexcept {
        if (closing_) return;
        closing_ = true;
        timer_.cancel();
        done_.cancel();
        if (multi_ != nullptr) {
            if (easy_ != nullptr) curl_multi_remove_handle(multi_, easy_);
            curl_multi_cleanup(multi_);
            multi_ = nullptr;
        }
        if (easy_ != nullptr) {
            curl_easy_setopt(easy_, CURLOPT_CLOSESOCKETFUNCTION, nullptr);
            curl_easy_setopt(easy_, CURLOPT_CLOSESOCKETDATA, nullptr);
            easy_ = nullptr;
        }
        while (!watches_.empty()) forget(watches_.begin()->first);
    }

    bool finished() const noexcept { return finished_; }
    CURLcode result() const noexcept { return result_; }
    // Its wait ends (aborted) when the transfer has finished.
    asio::steady_timer& done_signal() noexcept { return done_; }

private:
    static int on_socket(CURL*, curl_socket_t fd, int what, void* self, void*) {
        auto* d = static_cast<Driver*>(self);
        if (what == CURL_POLL_REMOVE) {
            d->forget(fd);
        } else if (!d->closing_) {
            d->watch(fd, what);
        }
        return 0;
    }

    static int on_timer(CURLM*, long ms, void* self) {
        auto* d = static_cast<Driver*>(self);
        if (d->closing_) return 0;
        d->timer_.cancel();
        if (ms < 0) return 0;
        // Even a time-out of 0 is not acted on here: libcurl must not be
        // re-entered from its own callback.
        d->timer_.expires_after(std::chrono::milliseconds(ms));
        d->timer_.async_wait([d = d->shared_from_this()](std::error_code ec) {
            if (!ec && !d->closing_ && !d->finished_) d->act(CURL_SOCKET_TIMEOUT, 0);
        });
        return 0;
    }

    static int on_close_socket(void* self, curl_socket_t fd) {
        static_cast<Driver*>(self)->forget(fd);
        return ::close(fd);
    }

    void watch(curl_socket_t fd, int what) {
        auto it = watches_.find(fd);
        if (it == watches_.end()) {
            auto fresh = std::make_shared<Watch>(ex_, fd);
            std::error_code ec;
            fresh->descriptor.assign(fd, ec);
            if (ec) {
                // The reactor refuses the socket: the transfer cannot go on.
                finish(CURLE_SEND_ERROR);
                return;
            }
            it = watches_.emplace(fd, std::move(fresh)).first;
        }
        it->second->wanted = what;
        service(it->second, kRead);
        service(it->second, kWrite);
    }

    void forget(curl_socket_t fd) noexcept {
        auto it = watches_.find(fd);
        if (it == watches_.end()) return;
        WatchPtr w = std::move(it->second);
        watches_.erase(it);
        w->gone = true;
        // Releasing takes the socket off the reactor and aborts its waits,
        // without closing it.
        try {
            (void)w->descriptor.release();
        } catch (...) {
        }
    }

    void service(const WatchPtr& w, int dir) {
        if (closing_ || finished_ || w->gone || (w->wanted & kWantBit[dir]) == 0) return;
        if (!w->waiting[dir]) {
            w->waiting[dir] = true;
            w->descriptor.async_wait(kWaitType[dir], [self = shared_from_this(), w, dir](std::error_code ec) {
                w->waiting[dir] = false;
                if (ec != asio::error::operation_aborted) self->ready(w, dir, ec);
            });
        }
        // The reactor reports edges only: readiness that arose before the wait
        // was queued, or that libcurl left unconsumed (it may read less than
        // is there), raises no new edge. So the socket is polled once the wait
        // is queued, and libcurl is called at once when it is ready already.
        if (!w->posted[dir] && ready_now(w->fd, kPollEvents[dir])) {
            w->posted[dir] = true;
            asio::post(ex_, [self = shared_from_this(), w, dir] {
                w->posted[dir] = false;
                self->ready(w, dir, {});
            });
        }
    }

    void ready(const WatchPtr& w, int dir, std::error_code ec) {
        if (closing_ || finished_ || w->gone || (w->wanted & kWantBit[dir]) == 0) return;
        act(w->fd, ec ? CURL_CSELECT_ERR : kSelect[dir]);
    }

    void act(curl_socket_t fd, int flags) {
        int running = 0;
        const CURLMcode rc = curl_multi_socket_action(multi_, fd, flags, &running);
        if (rc == CURLM_OUT_OF_MEMORY) {
            finish(CURLE_OUT_OF_MEMORY);
            return;
        }
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi_, &left)) {
            if (m->msg == CURLMSG_DONE && m->easy_handle == easy_) finish(m->data.result);
        }
        if (rc != CURLM_OK) finish(CURLE_SEND_ERROR);
        for (const auto& entry : watches_) {
            service(entry.second, kRead);
            service(entry.second, kWrite);
        }
    }

    void finish(CURLcode code) {
        if (finished_) return;
        finished_ = true;
        result_ = code;
        done_.cancel();
    }

    asio::any_io_executor ex_;
    asio::steady_timer timer_;
    asio::steady_timer done_;
    CURLM* multi_ = nullptr;
    CURL* easy_ = nullptr;
    std::map<curl_socket_t, WatchPtr> watches_;
    bool closing_ = false;
    bool finished_ = false;
    CURLcode result_ = CURLE_OK;
};

struct CloseOnExit {
    Driver* driver;
    ~CloseOnExit() { driver->close(); }
};

}  // namespace

asio::awaitable<CURLcode> run_transfer(CURL* easy) {
    const auto executor = co_await asio::this_coro::executor;
    auto driver = std::make_shared<Driver>(executor);
    CloseOnExit closer{driver.get()};
    driver->start(easy);
    while (!driver->finished()) {
        std::error_code woken;  // aborted, either way
        co_await driver->done_signal().async_wait(asio::redirect_error(asio::use_awaitable, woken));
        if (driver->finished()) break;
        const asio::cancellation_state state = co_await asio::this_coro::cancellation_state;
        if (state.cancelled() != asio::cancellation_type::none) {
            throw std::system_error(asio::error::operation_aborted);
        }
    }
    co_return driver->result();
}

}  // namespace zorva::providers
