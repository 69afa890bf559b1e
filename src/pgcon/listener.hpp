#pragma once
// A dedicated connection for LISTEN/NOTIFY, outside any pool. One detached
// task drives it: it is the only reader of the connection, hands every
// notification to the handler (in the order the server sent them, one at a
// time, inside that task), and runs the statements issued through the
// listener one after another in between. The task ends when the server or the
// network ends the connection, or when the last copy of the listener is
// dropped; nothing reconnects, and later calls fail. A creator that must know
// when its connection is gone awaits wait_ended().
#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pgcon/connection.hpp"
#include "pgcon/error.hpp"
#include "pgcon/send_gate.hpp"
#include "pgcon/statements.hpp"
#include "pgcon/type_registry.hpp"
#include "value/decoded_value.hpp"

namespace zorva::pgcon {

class ListenerCore;

class PgListener {
public:
    using Handler = std::move_only_function<void(const Notification&)>;

    // Connects (only a connect_timeout the DSN carries bounds it), starts the
    // driving task, then discovers the types on the new connection.
    static asio::awaitable<std::expected<PgListener, Error>> connect(std::string dsn, Handler handler);

    // LISTEN on the channel, quoted as an identifier (case and quotes kept).
    asio::awaitable<std::expected<void, Error>> listen(std::string channel) const;

    ExtensionOidsPtr types() const;

    // Every column by name, prepared afresh. A row of a type the registry does
    // not know makes the listener rediscover its types and run it once more.
    // A caller that gives up (`gate`) before the statement went out has it
    // not sent; one that went out runs to its end (the connection is never
    // stopped: it carries the notifications).
    asio::awaitable<std::expected<Rows, Error>> query_typed_named(std::string sql,
                                                                  std::vector<value::DecodedValue> params,
                                                                  SendGatePtr gate = nullptr) const;
    // Rediscovers the types on this connection and installs them, always.
    asio::awaitable<std::expected<ExtensionOidsPtr, Error>> heal_types() const;
    // Rows affected by a statement prepared afresh.
    asio::awaitable<std::expected<std::uint64_t, Error>> execute_typed_on_raw(
        std::string sql, std::vector<value::DecodedValue> params, SendGatePtr gate = nullptr) const;

    // The server process of the connection (for diagnostics and tests).
    std::int32_t backend_pid() const noexcept;
    // Whether the driving task has ended.
    bool ended() const;
    // Completes once the driving task has ended (at once if it already has).
    // Cancelling the wait leaves the listener as it was.
    asio::awaitable<void> wait_ended() const;

private:
    explicit PgListener(std::shared_ptr<ListenerCore> core) : core_(std::move(core)) {}
    std::shared_ptr<ListenerCore> core_;
};

}  // namespace zorva::pgcon
