// PgconListener and pgcon_listen.
//
// The channel-to-callback map is shared by the Python object and the
// connection's notification handler, so it lives as long as either. The
// handler takes the interpreter lock first and the map's lock inside it, only
// to copy one reference; Python code never runs under the map's lock.
// add_listener stores a callback from a runtime thread without the
// interpreter lock, holding the map's lock only for the insertion. A
// reference dropped on a runtime thread (a replaced callback, the callbacks of
// a map the ending handler lets go) goes through the pending-release list.
#include "py/pgcon/listener.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "pgcon/listener.hpp"
#include "py/async/bridge.hpp"
#include "py/async/python_access.hpp"
#include "py/frame/registry.hpp"
#include "py/pgcon/given_up.hpp"
#include "py/pgcon/replies.hpp"
#include "py/pgcon_errors.hpp"
#include "py/values/query_params.hpp"
#include "py/values/values.hpp"

namespace zorva::py {
namespace {

using async::PyRef;
using pgcon::Error;
using pgcon::Notification;
using pgcon::PgListener;

constexpr auto kParams = query_params;

struct CallbackMap {
    std::mutex mutex;  // never held while Python code runs
    // Keyed by the channel's exact bytes; one callback per channel.
    std::unordered_map<std::string, PyRef> callbacks;
};
using CallbackMapPtr = std::shared_ptr<CallbackMap>;

struct ListenerHandle {
    PgListener listener;
    CallbackMapPtr callbacks;
};

// The callbacks are visited and cleared for the cyclic garbage collector: a
// callback that refers back to its listener (a bound method of an object that
// holds it) would otherwise keep the object, and with it the connection, its
// task and the callbacks, alive for good.
struct ListenerClass {
    using Value = ListenerHandle;
    static constexpr const char* name = "PgconListener";

    static int traverse(const ListenerHandle& handle, visitproc visit, void* arg) {
        std::lock_guard lock(handle.callbacks->mutex);
        for (const auto& entry : handle.callbacks->callbacks) Py_VISIT(entry.second.get());
        return 0;
    }
    static void clear(ListenerHandle& handle) {
        std::unordered_map<std::string, PyRef> gone;
        {
            std::lock_guard lock(handle.callbacks->mutex);
            gone.swap(handle.callbacks->callbacks);
        }
        // Released here, outside the map's lock: a release may run Python code.
    }
};
using ListenerType = Class<ListenerClass>;

// ---- The notification handler (the listener's task, a runtime thread) -------

// Prints the raised exception with its traceback on sys.stderr and clears it.
// Unlike PyErr_Print this never ends the process: a callback that raises
// SystemExit or KeyboardInterrupt on a runtime thread is reported like any
// other failure.
void print_raised() noexcept {
#if PY_VERSION_HEX >= 0x030C0000
    PyObject* exc = PyErr_GetRaisedException();
    if (exc != nullptr) {
        PyErr_DisplayException(exc);
        Py_DECREF(exc);
    }
#else
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    if (value != nullptr && traceback != nullptr) PyException_SetTraceback(value, traceback);
    if (type != nullptr) PyErr_Display(type, value, traceback);
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
#endif
    PyErr_Clear();  // whatever printing itself raised
}

Ref text_object(const std::string& text) {
    // The server sends the session's encoding, UTF-8; a stray byte still
    // reaches the callback, as U+FFFD.
    return Ref::steal(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
}

void call_back(PyObject* callback, const Notification& n) {
    Ref pid = Ref::steal(PyLong_FromLong(n.pid));
    Ref channel = pid ? text_object(n.channel) : Ref();
    Ref payload = channel ? text_object(n.payload) : Ref();
    if (!payload) {
        print_raised();
        return;
    }
    PyObject* args[] = {Py_None, pid.get(), channel.get(), payload.get()};
    Ref result = Ref::steal(PyObject_Vectorcall(callback, args, 4, nullptr));
    if (!result) print_raised();
}

class NotificationHandler {
public:
    explicit NotificationHandler(CallbackMapPtr map) : map_(std::move(map)) {}

    void operator()(const Notification& n) const {
        auto lease = async::enter_python();
        if (!lease) return;  // the interpreter is shutting down
        PyRef callback;
        {
            std::lock_guard lock(map_->mutex);
            const auto found = map_->callbacks.find(n.channel);
            if (found != map_->callbacks.end()) callback = PyRef::borrow(found->second.get());
        }
        if (callback) call_back(callback.get(), n);
    }

private:
    CallbackMapPtr map_;
};

// ---- Tasks (runtime threads, no interpreter lock) ---------------------------

asio::awaitable<std::expected<ListenerHandle, Error>> listen_task(std::string dsn) {
    auto map = std::make_shared<CallbackMap>();
    PgListener::Handler handler = NotificationHandler(map);
    auto opened = co_await PgListener::connect(std::move(dsn), std::move(handler));
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    co_return ListenerHandle{std::move(*opened), std::move(map)};
}

// LISTEN first, on every call: a callback is stored only for a channel the
// connection listens on. A refused callback is released with the task.
asio::awaitable<std::expected<void, Error>> add_listener_task(ListenerHandle handle, std::string channel,
                                                              PyRef callback) {
    auto listened = co_await handle.listener.listen(channel);
    if (!listened) co_return std::unexpected(std::move(listened.error()));
    PyRef replaced;
    {
        std::lock_guard lock(handle.callbacks->mutex);
        PyRef& slot = handle.callbacks->callbacks[std::move(channel)];
        replaced = std::exchange(slot, std::move(callback));
    }
    co_return std::expected<void, Error>();
}

asio::awaitable<std::expected<std::uint64_t, Error>> execute_task(PgListener listener, std::string sql,
                                                                  std::vector<value::DecodedValue> params,
                                                                  pgcon::SendGatePtr gate) {
    co_return co_await listener.execute_typed_on_raw(std::move(sql), std::move(params), std::move(gate));
}

asio::awaitable<std::expected<pgcon::Rows, Error>> query_named_task(PgListener listener, std::string sql,
                                                                    std::vector<value::DecodedValue> params,
                                                                    pgcon::SendGatePtr gate) {
    co_return co_await listener.query_typed_named(std::move(sql), std::move(params), std::move(gate));
}

// ---- Completions (the loop's thread, under the interpreter lock) ------------

PyObject* new_listener(std::expected<ListenerHandle, Error>&& opened) {
    return guard([&] {
        if (!opened) raise_pgcon_err(std::move(opened.error()));
        return ListenerType::wrap(std::move(*opened));
    });
}

PyObject* nothing(std::expected<void, Error>&& done) {
    return guard([&] {
        if (!done) raise_pgcon_err(std::move(done.error()));
        return Ref::borrow(Py_None);
    });
}

PyObject* row_count(std::expected<std::uint64_t, Error>&& count) {
    return guard([&] {
        if (!count) raise_pgcon_err(std::move(count.error()));
        return to_python(*count);
    });
}

PyObject* named_rows(std::expected<pgcon::Rows, Error>&& rows) {
    return guard([&] {
        if (!rows) raise_pgcon_err(std::move(rows.error()));
        return named_row_dicts(*rows);
    });
}

// ---- Bindings ----------------------------------------------------------------

template <class T, class Convert>
Ref start(asio::awaitable<T> task, Convert convert) {
    return Ref::checked(async::spawn(std::move(task), convert));
}

// A statement on the listener: given up when cancelled before it went out;
// once out it runs to its end (the listener's connection is never stopped),
// and its caller learns what it did.
template <class T, class Convert>
Ref start_statement(asio::awaitable<T> task, Convert convert, const pgcon::SendGatePtr& gate) {
    return Ref::checked(async::spawn(std::move(task), unless_stopped(gate, Sent::Alone, convert), async::Lifetime::Own,
                                     [gate] { return gate->withdraw(); }));
}

const ListenerHandle& handle_of(PyObject* self) { return ListenerType::value(self); }

const Signature kListen{"pgcon_listen(dsn)"};
constexpr std::string_view kListenDoc =
    "Opens a dedicated connection to `dsn` for LISTEN/NOTIFY, outside any pool,\n"
    "and returns an awaitable of a `PgconListener`. A failure to connect raises\n"
    "QueryError.";

Ref pgcon_listen(PyObject*, const CallArgs& call) {
    auto [dsn] = kListen.bind(call, text);
    return start(listen_task(std::move(dsn)), &new_listener);
}

const Signature kAddListener{"add_listener($self, channel, callback)"};
constexpr std::string_view kAddListenerDoc =
    "Sends LISTEN for `channel` (its exact text: case matters), then calls\n"
    "`callback(None, pid, channel, payload)` for every notification on it, where\n"
    "`pid` is the notifying backend's process id. Returns an awaitable of None.\n"
    "A channel has one callback: a later call replaces it.\n"
    "\n"
    "Callbacks run one at a time on a runtime thread, not on the event loop's:\n"
    "hand work to the loop with its call_soon_threadsafe. While one runs the\n"
    "connection does nothing else, so a callback must not wait for a statement\n"
    "of its own listener. What a callback raises is printed on standard error.\n"
    "A channel name longer than PostgreSQL's 63 bytes raises ValueError.";

// PostgreSQL keeps the first 63 bytes of an identifier (NAMEDATALEN - 1) and
// says so only in a notice: LISTEN on a longer name listens under the cut
// one, and no notification would ever reach a callback kept under the whole.
constexpr std::size_t kLongestChannel = 63;

Ref add_listener_method(PyObject* self, const CallArgs& call) {
    auto [channel, callback] = kAddListener.bind(call, text, object);
    if (channel.size() > kLongestChannel) {
        raise(PyExc_ValueError,
              fmt::format("channel name too long: {} bytes, where PostgreSQL keeps {} and would listen on those alone",
                          channel.size(), kLongestChannel));
    }
    PyRef held = PyRef::steal(callback.release());
    return start(add_listener_task(handle_of(self), std::move(channel), std::move(held)), &nothing);
}

const Signature kExecute{"execute($self, sql, params)"};
constexpr std::string_view kExecuteDoc =
    "Runs one statement on the listener's connection with the positional\n"
    "parameters `params` ($1, $2, ...) and returns an awaitable of the number of\n"
    "rows it affected.";

Ref execute(PyObject* self, const CallArgs& call) {
    auto [sql, params] = kExecute.bind(call, text, kParams);
    auto gate = std::make_shared<pgcon::SendGate>();
    return start_statement(execute_task(handle_of(self).listener, std::move(sql), std::move(params), gate), &row_count,
                           gate);
}

const Signature kQueryNamed{"query_named($self, sql, params)"};
constexpr std::string_view kQueryNamedDoc =
    "Runs one statement on the listener's connection with the positional\n"
    "parameters `params` and returns an awaitable of a list with one dict per\n"
    "row, mapping every column name to its value.";

Ref query_named(PyObject* self, const CallArgs& call) {
    auto [sql, params] = kQueryNamed.bind(call, text, kParams);
    auto gate = std::make_shared<pgcon::SendGate>();
    return start_statement(query_named_task(handle_of(self).listener, std::move(sql), std::move(params), gate),
                           &named_rows, gate);
}

constexpr std::string_view kListenerDoc =
    "A dedicated LISTEN/NOTIFY connection.\n"
    "\n"
    "Made by `pgcon_listen`; it cannot be constructed directly. Callbacks are\n"
    "added with `add_listener` and are never removed. The connection closes when\n"
    "the object and its running calls are gone. A connection the server or the\n"
    "network ends is not reopened: no callback runs any more and later calls\n"
    "fail with QueryError.";

}  // namespace

void add_listener(PyObject* module) {
    static const Callable listen = function<&pgcon_listen>(kListen, kListenDoc);
    add_function(module, listen);
    static const ClassSpec spec{
        .doc = kListenerDoc,
        .new_function = nullptr,
        .attributes = {},
        .methods =
            {
                method<&add_listener_method>(kAddListener, kAddListenerDoc),
                method<&execute>(kExecute, with_cancel_rules(kExecuteDoc, Sent::Alone)),
                method<&query_named>(kQueryNamed, with_cancel_rules(kQueryNamedDoc, Sent::Alone)),
            },
    };
    add_class<ListenerClass>(module, spec);
}

}  // namespace zorva::py
