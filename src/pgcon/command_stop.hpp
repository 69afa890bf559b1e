#pragma once
// Stops the command a connection runs, from any thread, for a caller who has
// given up on its answer, without ever reaching a later command of that
// connection: once a stop is asked, the connection begins no further
// command (it is closed instead of reused), so the server's cancel request
// meets the command it was asked for, or an idle session that ignores it.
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

    // On the connection's thread, as a command begins: false once a stop
    // was asked, when nothing may begin any more.
    bool begin() noexcept;
    // The number the next command will have.
    std::uint64_t next() const noexcept { return (word_.load() >> 1) + 1; }
    // Any thread: stops command `serial` unless a later one has begun (then
    // there is nothing to stop). The cancel request goes out on the blocking
    // pool.
    void stop(std::uint64_t serial);
    bool stopped() const noexcept { return (word_.load() & 1U) != 0; }

private:
    // Commands begun, shifted left once; the low bit says a stop was asked.
    std::atomic<std::uint64_t> word_{0};
    pg_cancel* cancel_;
};

}  // namespace zorva::pgcon
