#pragma once
// Stops the command a connection runs, from any thread, for a caller who has
// given up on its answer, without ever reaching another command of that
// connection: a stop reaches a command only while it runs (from its start to
// the moment its outcome is taken), and once one has reached it the
// connection begins no further command until the cancel request it sent has
// been taken by the server (settle): from then on the request can stop
// nothing (the server ignores a cancel that finds its session idle), so the
// connection may serve again. A stop that comes after its command ended does
// nothing: the connection may already serve another caller.
#include <asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <memory>

struct pg_conn;
struct pg_cancel;

namespace zorva::pgcon {

class CommandStop : public std::enable_shared_from_this<CommandStop> {
public:
    // On the connection's thread: the key the cancel request is sent with.
    explicit CommandStop(pg_conn* conn) noexcept;
    ~CommandStop();
    CommandStop(const CommandStop&) = delete;
    CommandStop& operator=(const CommandStop&) = delete;

    // On the connection's thread, as a command begins: its number, or 0 once
    // a stop was asked, when nothing may begin any more.
    std::uint64_t begin() noexcept;
    // On the connection's thread, as the command's outcome is taken (or it
    // was never sent): a stop asked from now on does nothing.
    void end() noexcept;
    // Any thread: stops command `serial` if it is running (the cancel request
    // goes out on the blocking pool); otherwise does nothing. Whether it
    // reached the command.
    bool stop(std::uint64_t serial);
    bool stopped() const noexcept { return (word_.load() & kStopped) != 0; }

    // On the connection's thread, once the command a stop reached has ended:
    // waits until the server has taken the cancel request (the request's own
    // connection is closed by the server only once it has signalled the
    // session), then lets commands begin again. False when the request could
    // not be delivered whole, or is still out after `kSettleWait`: it may
    // still land, so nothing may begin on the connection again.
    asio::awaitable<bool> settle();

private:
    static constexpr std::uint64_t kStopped = 1;
    static constexpr std::uint64_t kRunning = 2;
    static constexpr std::uint64_t kRequestOut = 4;     // the cancel request is on its way
    static constexpr std::uint64_t kRequestFailed = 8;  // and was not delivered whole
    static constexpr unsigned kShift = 4;
    // The number of the last command begun, shifted; whether it runs,
    // whether a stop reached one, and the state of the cancel request.
    std::atomic<std::uint64_t> word_{0};
    pg_cancel* cancel_;
};

}  // namespace zorva::pgcon
