// Test-only module over value conversion and the database error mapping:
// Python values to DecodedValue (shown as their diagnostic text) and back,
// DecodedValues built from a plain description, compiled-query parameters with
// tuple layouts, and pgcon::Error values of every kind mapped to exceptions.
#include <libpq-fe.h>

#include "common/handle.hpp"
#include "pgcon/codec.hpp"
#include "pgcon/conninfo.hpp"
#include "pgcon/error.hpp"
#include "pgcon/pg_type.hpp"
#include "py/bind/bind.hpp"
#include "py/frame/registry.hpp"
#include "py/pgcon_errors.hpp"
#include "py/values/tuple_params.hpp"
#include "py/values/values.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace py = zorva::py;
namespace pgcon = zorva::pgcon;
namespace value = zorva::value;
namespace sql = zorva::sql;
using value::DecodedValue;

namespace {

// ---- Python to DecodedValue and back ----------------------------------------

const py::Signature kToCached{"to_cached(value)"};

// Shows the result of the inbound conversion alone, without converting back, so a test can tell
// which DecodedValue a Python value turned into.
std::string to_cached(PyObject*, const py::CallArgs& call) {
    auto [v] = kToCached.bind(call, py::object);
    return value::debug_string(py::py_to_cached(v.get()));
}

const py::Signature kRoundtrip{"roundtrip(value)"};

// Runs both conversions in a row with no encoding between them; server_roundtrip is the variant
// that goes over the wire.
py::Ref roundtrip(PyObject*, const py::CallArgs& call) {
    auto [v] = kRoundtrip.bind(call, py::object);
    return py::cached_to_py(py::py_to_cached(v.get()));
}

// A parameter list as the plain query methods take it.
const py::Signature kParams{"params(params)"};

// The sequence converter applies py::decoded to the items during binding, so an item that cannot
// be converted fails before the body runs.
std::vector<std::string> params(PyObject*, const py::CallArgs& call) {
    auto [values] = kParams.bind(call, py::seq(py::decoded));
    std::vector<std::string> out;
    for (const auto& v : values) out.push_back(value::debug_string(v));
    return out;
}

// Decides which path a description takes in build: these kinds go through open and close, the
// others through build_leaf. A kind added here needs its own branch in close, since whatever is
// not matched there is built as a Range.
bool is_container(const std::string& kind) {
    return kind == "Array" || kind == "Composite" || kind == "Object" || kind == "Range";
}

std::string kind_of(PyObject* desc) {
    // The type and size are checked first because PyTuple_GET_ITEM checks neither.
    if (!PyTuple_Check(desc) || PyTuple_GET_SIZE(desc) < 1) py::raise(PyExc_TypeError, "a desc is a tuple");
    return py::text(PyTuple_GET_ITEM(desc, 0));
}

// Index 0 is the kind, so the payload starts at 1: in ("I64", 5) the argument 1 is 5. The returned
// reference is borrowed from the description. Surplus elements are not rejected.
PyObject* desc_arg(PyObject* desc, const std::string& kind, Py_ssize_t i) {
    if (i >= PyTuple_GET_SIZE(desc)) py::raise(PyExc_TypeError, kind + ": missing payload");
    return PyTuple_GET_ITEM(desc, i);
}

// The value of a desc of a kind without members.
DecodedValue build_leaf(PyObject* desc, const std::string& kind) {
    // Binds the description and its kind, so that a payload that is too short is reported under
    // the kind's name.
    const auto arg = [&](Py_ssize_t i) { return desc_arg(desc, kind, i); };
    if (kind == "Null") return value::Null{};
    if (kind == "Bool") return value::Bool{py::boolean(arg(1))};
    if (kind == "I64") return value::I64{py::i64(arg(1))};
    if (kind == "F64") return value::F64{PyFloat_AsDouble(arg(1))};
    if (kind == "Str") return value::Str{py::text(arg(1))};
    if (kind == "Decimal") return value::Decimal{py::text(arg(1))};
    if (kind == "JsonNumber") return value::JsonNumber{py::text(arg(1))};
    if (kind == "Bytes" || kind == "Uuid") {
        char* data = nullptr;
        Py_ssize_t size = 0;
        // The pointer refers to the bytes object's own buffer, so the data is copied out below.
        // Asking for the size as well allows zero bytes inside the data. On failure Python has
        // already set the exception, which Raised passes on.
        if (PyBytes_AsStringAndSize(arg(1), &data, &size) < 0) throw py::Raised{};
        if (kind == "Bytes") return value::Bytes{std::vector<std::uint8_t>(data, data + size)};
        // Must come before the copy, which reads exactly 16 bytes.
        if (size != 16) py::raise(PyExc_ValueError, "a Uuid description needs 16 bytes");
        value::Uuid u;
        std::copy(data, data + 16, u.value.begin());
        return u;
    }
    if (kind == "Interval") {
        // The payload is months, days and microseconds; the first two are narrowed to 32 bits and
        // the last stays at 64.
        return value::Interval{static_cast<std::int32_t>(py::i64(arg(1))), static_cast<std::int32_t>(py::i64(arg(2))),
                               py::i64(arg(3))};
    }
    if (kind == "Date") return value::Date{static_cast<std::int32_t>(py::i64(arg(1)))};
    if (kind == "Time") return value::Time{py::i64(arg(1))};
    if (kind == "Timestamp") return value::Timestamp{py::i64(arg(1))};
    if (kind == "Timestamptz") return value::Timestamptz{py::i64(arg(1))};
    // Container kinds do not arrive here, because build sends them to open.
    py::raise(PyExc_ValueError, "unknown kind " + kind);
}

// A value with members whose members are being built.
struct Pending {
    std::string kind;
    // Owned references, so the descriptions stay alive while they wait their turn.
    std::vector<py::Ref> members;   // their descs
    std::vector<std::string> keys;  // an Object's, one per member
    bool has_lower = false;         // a Range's: which bounds are among the members
    bool has_upper = false;
    bool inc_lower = false;
    bool inc_upper = false;
    bool empty = false;
    // Equal to members.size() once all members are built, which is the signal to close.
    std::size_t next = 0;   // the next member to build
    std::size_t first = 0;  // where the members' values begin on the value stack
};

// Reads the container's own payload but builds none of its members; it gathers their descriptions
// in the order in which close will expect the values.
Pending open(PyObject* desc, std::string kind, std::size_t first) {
    const auto arg = [&](Py_ssize_t i) { return desc_arg(desc, kind, i); };
    Pending p;
    p.first = first;
    if (kind == "Object") {
        // The payload is a sequence of (key, description) pairs. Keys and members are appended
        // together, so equal indexes belong together, and repeated keys are kept.
        for (auto& [key, item] : py::seq(py::tuple_of(py::text, py::object))(arg(1))) {
            p.keys.push_back(std::move(key));
            p.members.push_back(std::move(item));
        }
    } else if (kind == "Range") {
        // A bound given as None is left out of the members, so a Range has from zero to two of
        // them, the lower first. ("Range", None, ("I64", 5), False, True, False) has one member,
        // and has_upper alone is set.
        for (Py_ssize_t i : {1, 2}) {
            if (arg(i) != Py_None) p.members.push_back(py::Ref::borrow(arg(i)));
        }
        p.has_lower = arg(1) != Py_None;
        p.has_upper = arg(2) != Py_None;
        p.inc_lower = py::boolean(arg(3));
        p.inc_upper = py::boolean(arg(4));
        p.empty = py::boolean(arg(5));
    } else {
        for (auto& item : py::seq(py::object)(arg(1))) p.members.push_back(std::move(item));
    }
    // Moved last, because `arg` holds `kind` by reference and uses it in its error messages.
    p.kind = std::move(kind);
    return p;
}

// Joins the finished members into their container. All values from p.first to the end of `built`
// belong to it, since a nested container has by then been reduced to a single value.
DecodedValue close(Pending& p, std::vector<DecodedValue>& built) {
    std::vector<DecodedValue> members(std::make_move_iterator(built.begin() + static_cast<std::ptrdiff_t>(p.first)),
                                      std::make_move_iterator(built.end()));
    // Drops the moved-from slots, which leaves the stack as it was when this container was opened.
    built.resize(p.first);
    if (p.kind == "Array") return value::Array{std::move(members)};
    if (p.kind == "Composite") return value::Composite{std::move(members)};
    if (p.kind == "Object") {
        value::Object out;
        // Member i was built from the description stored with key i, so the index pairs them
        // again.
        for (std::size_t i = 0; i < members.size(); ++i) out.pairs.emplace_back(p.keys[i], std::move(members[i]));
        return out;
    }
    // The kind left over is Range. The index advances only for a bound that is present: with no
    // lower bound, the upper one is members[0].
    std::size_t i = 0;
    const auto bound = [&](bool present) -> std::unique_ptr<DecodedValue> {
        return present ? std::make_unique<DecodedValue>(std::move(members[i++])) : nullptr;
    };
    // The bounds are taken in separate statements because the order in which call arguments are
    // evaluated is not fixed, and the lower bound has to take its member first.
    auto lower = bound(p.has_lower);
    auto upper = bound(p.has_upper);
    return value::Range(std::move(lower), std::move(upper), p.inc_lower, p.inc_upper, p.empty);
}

// A DecodedValue from a description: ("I64", 5), ("Array", [desc, ...]),
// ("Object", [(key, desc), ...]), ("Interval", months, days, micros),
// ("Range", lower desc or None, upper desc or None, inc_lower, inc_upper, empty), ...
// Built with a stack of its own, not by recursion: tests describe values
// thousands of levels deep, more than the thread's stack holds under the
// sanitizers.
DecodedValue build(PyObject* root) {
    // Finished values and open containers. For an Array of 1 and an Array of 2, the outer opens at
    // 0, the 1 is pushed, the inner opens at 1 and the 2 is pushed. The inner closes over the
    // values from index 1 on and leaves one in their place; the outer then closes over both.
    std::vector<DecodedValue> built;
    std::vector<Pending> pending;
    // Begins one description: a leaf is finished at once, while a container is left pending, with
    // the present height of `built` as the start of its members.
    const auto start = [&](PyObject* desc) {
        std::string kind = kind_of(desc);
        if (is_container(kind)) {
            pending.push_back(open(desc, std::move(kind), built.size()));
        } else {
            built.push_back(build_leaf(desc, kind));
        }
    };
    start(root);
    while (!pending.empty()) {
        // This reference is invalid once start has pushed another container, as the vector may
        // reallocate. That is why `next` is advanced before the call and the loop continues
        // straight after it.
        Pending& top = pending.back();
        if (top.next < top.members.size()) {
            start(top.members[top.next++].get());
            continue;
        }
        // Closed before the pop, because close works on the entry itself. The result is pushed
        // afterwards, as one value for the enclosing container to collect.
        DecodedValue done = close(top, built);
        pending.pop_back();
        built.push_back(std::move(done));
    }
    // The root has left exactly one value: itself if it was a leaf, otherwise the last container
    // closed.
    return std::move(built.back());
}

const py::Signature kFromDesc{"from_desc(desc)"};

// Tests the outbound conversion apart from the inbound one, as the DecodedValue is built from the
// description.
py::Ref from_desc(PyObject*, const py::CallArgs& call) {
    auto [desc] = kFromDesc.bind(call, py::object);
    return py::cached_to_py(build(desc.get()));
}

const py::Signature kDescText{"desc_text(desc)"};

// Shows the described value without converting it to Python, which allows a comparison with the
// text to_cached gives.
std::string desc_text(PyObject*, const py::CallArgs& call) {
    auto [desc] = kDescText.bind(call, py::object);
    return value::debug_string(build(desc.get()));
}

// ---- through the server ------------------------------------------------------

const py::Signature kServerRoundtrip{"server_roundtrip(dsn, sql, value)"};

using PgConn = zorva::CHandle<PGconn, PQfinish>;
using PgResult = zorva::CHandle<PGresult, PQclear>;

// The message belongs to the connection; formatting copies it into a string before unwinding
// closes the handle.
[[noreturn]] void raise_pg(PGconn* conn, std::string_view what) {
    py::raise(PyExc_RuntimeError, fmt::format("{}: {}", what, PQerrorMessage(conn)));
}

// Unwraps a codec result. A failure becomes a RuntimeError with the error's display text, not one
// of the mapped database exceptions.
template <class T>
T or_raise(std::expected<T, pgcon::Error> r) {
    if (!r) py::raise(PyExc_RuntimeError, r.error().display());
    return std::move(*r);
}

// Runs `sql` (one parameter, $1) with `value` converted and encoded for the
// type the server infers, and returns column 0 of row 0 decoded and converted
// back: the road every query parameter and result takes.
py::Ref server_roundtrip(PyObject*, const py::CallArgs& call) {
    auto [dsn, sql, v] = kServerRoundtrip.bind(call, py::text, py::text, py::object);
    // Converted before connecting, so a value that cannot be converted fails without a server.
    const DecodedValue param = py::py_to_cached(v.get());
    // The two arrays run in parallel and end with a null. The final argument 1 of the connect call
    // makes libpq expand "dbname" as a whole connection string. The options fix the time zone and
    // interval style, so results do not depend on the server's defaults.
    const char* keys[] = {"dbname", "options", nullptr};
    const char* values[] = {dsn.c_str(), "-c timezone=UTC -c intervalstyle=iso_8601", nullptr};
    PgConn conn{PQconnectdbParams(keys, values, 1)};
    if (PQstatus(conn.get()) != CONNECTION_OK) raise_pg(conn.get(), "connect");
    // No parameter types are given, so the server infers the type of $1; the describe step below
    // asks which one it chose.
    PgResult prepared{PQprepare(conn.get(), "", sql.c_str(), 0, nullptr)};
    if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) raise_pg(conn.get(), "prepare");
    PgResult described{PQdescribePrepared(conn.get(), "")};
    if (PQresultStatus(described.get()) != PGRES_COMMAND_OK) raise_pg(conn.get(), "describe");
    const auto type = pgcon::builtin_type(PQparamtype(described.get(), 0));
    std::string bytes;
    const bool is_null = or_raise(pgcon::encode_value(param, *type, bytes)) == pgcon::IsNull::Yes;
    // A null pointer is how libpq is told of an SQL NULL. Otherwise it points into `bytes`, which
    // must stay unchanged until the query has run.
    const char* param_values[] = {is_null ? nullptr : bytes.data()};
    const int lengths[] = {static_cast<int>(bytes.size())};
    // Format 1 is binary. Binary data may contain zero bytes, so libpq takes its size from
    // `lengths`. The final 1 of the execute call asks for binary results too.
    const int formats[] = {1};
    PgResult result{PQexecPrepared(conn.get(), "", 1, param_values, lengths, formats, 1)};
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) raise_pg(conn.get(), "execute");
    // Checked before the data is read, because PQgetvalue gives an empty string for a null and
    // could not be told from an empty value.
    if (PQgetisnull(result.get(), 0, 0)) return py::Ref::borrow(Py_None);
    const auto* data = reinterpret_cast<const std::uint8_t*>(PQgetvalue(result.get(), 0, 0));
    // The data lies in memory owned by `result`, so decoding has to finish before that handle is
    // cleared.
    const pgcon::WireBytes wire(data, static_cast<std::size_t>(PQgetlength(result.get(), 0, 0)));
    const pgcon::ExtensionOids registry;
    return py::cached_to_py(or_raise(pgcon::decode_value(PQftype(result.get(), 0), wire, registry)));
}

// ---- calendar arithmetic ------------------------------------------------------

const py::Signature kDaysFromCivil{"days_from_civil(year, month, day)"};

// The year is signed, while the month and day are bound as unsigned, so a negative month is
// refused at binding. The qualified call reaches the library function, not this wrapper.
std::int64_t days_from_civil(PyObject*, const py::CallArgs& call) {
    auto [y, m, d] = kDaysFromCivil.bind(call, py::i64, py::u32, py::u32);
    return py::days_from_civil(y, m, d);
}

const py::Signature kCivilFromDays{"civil_from_days(days)"};

// The opposite direction, returned as a (year, month, day) tuple.
py::Ref civil_from_days(PyObject*, const py::CallArgs& call) {
    auto [days] = kCivilFromDays.bind(call, py::i64);
    const py::CivilDate c = py::civil_from_days(days);
    py::Ref y = py::to_python(c.year);
    py::Ref m = py::to_python(c.month);
    py::Ref d = py::to_python(c.day);
    // PyTuple_Pack takes references of its own, so the three Refs keep and later drop theirs,
    // unlike with PyTuple_SET_ITEM.
    return py::Ref::checked(PyTuple_Pack(3, y.get(), m.get(), d.get()));
}

// ---- tuple-typed parameters ---------------------------------------------------

// A member: (key or None, None) for a scalar, (key or None, (type_name or None, [members])) for a tuple.
sql::JsonMember member_of(PyObject* desc);

// Converts a list of member descriptions in order; together with member_of it descends through
// nested tuples.
std::vector<sql::JsonMember> members_of(PyObject* list) {
    std::vector<sql::JsonMember> out;
    for (const auto& m : py::seq(py::object)(list)) out.push_back(member_of(m.get()));
    return out;
}

// ("a", None) gives a scalar member with the key "a". (None, ("T", [("x", None)])) gives a tuple
// member without a key, of type "T", that holds one scalar "x".
sql::JsonMember member_of(PyObject* desc) {
    auto [key, nested] = py::tuple_of(py::opt(py::text), py::object)(desc);
    sql::JsonMember member{std::move(key), {}};
    if (nested.get() == Py_None) {
        member.kind = sql::JsonMemberKind::Scalar{};
    } else {
        auto [type_name, members] = py::tuple_of(py::opt(py::text), py::object)(nested.get());
        member.kind = sql::JsonMemberKind::Tuple{std::move(type_name), members_of(members.get())};
    }
    return member;
}

// A layout: None, or (type_name or None, [members], is_array, positional).
std::optional<sql::ParamTupleType> layout_of(PyObject* desc) {
    // None stands for a parameter without a tuple layout and is kept as an empty optional, so the
    // list of layouts stays aligned with the names.
    if (desc == Py_None) return std::nullopt;
    auto [type_name, members, is_array, positional] =
        py::tuple_of(py::opt(py::text), py::object, py::boolean, py::boolean)(desc);
    // The description lists is_array third, but ParamTupleType takes it first, so the order
    // changes here.
    return sql::ParamTupleType{is_array, std::move(type_name), members_of(members.get()), positional};
}

const py::Signature kQueryParams{"query_params(params, names, layouts)"};

// The parameter values are bound as one plain object, because interpreting them against the names
// and layouts is the job of py_params_to_cached, which is what is under test. The results come
// back as diagnostic texts.
std::vector<std::string> query_params(PyObject*, const py::CallArgs& call) {
    auto [values, names, layout_descs] = kQueryParams.bind(call, py::object, py::seq(py::text), py::seq(py::object));
    std::vector<std::optional<sql::ParamTupleType>> layouts;
    for (const auto& desc : layout_descs) layouts.push_back(layout_of(desc.get()));
    std::vector<std::string> out;
    for (const auto& v : py::py_params_to_cached(values.get(), names, layouts)) out.push_back(value::debug_string(v));
    return out;
}

const py::Signature kDescribe{"describe_layout(type_name, members)"};

// Gives the text the library uses for a tuple type; the members have the same form as in
// query_params.
std::string describe_layout(PyObject*, const py::CallArgs& call) {
    auto [type_name, members] = kDescribe.bind(call, py::opt(py::text), py::object);
    return py::describe_tuple_type(members_of(members.get()), type_name);
}

// ---- database errors ----------------------------------------------------------

#define PG_ERROR_PARAMS \
    "(kind, message=\"\", *, code=None, schema=None, table=None, datatype=None, oid=0, cause=None)"
// The macro is a string literal, so the compiler joins it to the name. The four functions thus
// share one parameter list, which make_error relies on when it binds through whichever signature
// it is given.
const py::Signature kMapError{"map_error" PG_ERROR_PARAMS};
const py::Signature kMapConnectError{"map_connect_error" PG_ERROR_PARAMS};
const py::Signature kMapErrorOffThread{"map_error_off_thread" PG_ERROR_PARAMS};
const py::Signature kRaiseError{"raise_error" PG_ERROR_PARAMS};

// kind: "db" (a server error response), "pool_db" (the same as a pool's
// backend error), "pool_client" and "client" (a client-side failure with an
// optional cause), "timeout_create", "timeout_wait", "timeout_recycle",
// "closed", "build", "unknown_oid", "message", and "dsn" (the failure to read
// `message` as a connection string, as every road to a connection meets it).
pgcon::Error make_error(const py::Signature& sig, const py::CallArgs& call) {
    auto [kind, message, code, schema, table, datatype, oid, cause] =
        sig.bind(call, py::text, py::text, py::opt(py::text), py::opt(py::text), py::opt(py::text),
                      py::opt(py::text), py::u32, py::opt(py::text));
    // A lambda, so the server error is built only for the kinds that need it. Without a code it
    // has XX000, PostgreSQL's internal_error; schema, table and datatype stay empty unless given.
    const auto db = [&] {
        pgcon::DbError e;
        e.severity = "ERROR";
        e.code = code.value_or("XX000");
        e.message = message;
        e.schema = schema;
        e.table = table;
        e.datatype = datatype;
        return pgcon::ClientError::from_db(std::move(e));
    };
    const auto client = [&] {
        // Stays null when no cause was given, which makes a client error without a source.
        pgcon::CausePtr source;
        if (cause) source = std::make_shared<const pgcon::TextError>(*cause);
        return pgcon::ClientError(message, std::move(source));
    };
    if (kind == "db") return pgcon::Error(db());
    if (kind == "pool_db") return pgcon::Error(pgcon::PoolError::backend(db()));
    if (kind == "client") return pgcon::Error(client());
    if (kind == "pool_client") return pgcon::Error(pgcon::PoolError::backend(client()));
    if (kind == "timeout_create") return pgcon::Error(pgcon::PoolError::timeout_create());
    if (kind == "timeout_wait") return pgcon::Error(pgcon::PoolError::timeout_wait());
    if (kind == "timeout_recycle") return pgcon::Error(pgcon::PoolError::timeout_recycle());
    if (kind == "closed") return pgcon::Error(pgcon::PoolError::closed());
    if (kind == "build") return pgcon::Error(pgcon::BuildError(message));
    // The one kind that reads the oid argument.
    if (kind == "unknown_oid") return pgcon::Error::unknown_type_oid(oid);
    if (kind == "message") return pgcon::Error::message(message);
    if (kind == "dsn") {
        // Runs the real parser to obtain a genuine failure. A string it accepts yields no error to
        // return, so that case is reported as a ValueError.
        auto config = pgcon::session_config(message);
        if (config) py::raise(PyExc_ValueError, "the connection string is valid");
        return std::move(config.error());
    }
    py::raise(PyExc_ValueError, "unknown kind " + kind);
}

// Passes ownership from one reference type to the other without changing the count: release gives
// the pointer up and steal takes it over. An empty reference becomes a RuntimeError instead of a
// null result.
py::Ref released(zorva::py::async::PyRef exc) {
    if (!exc) py::raise(PyExc_RuntimeError, "the mapping returned no exception");
    return py::Ref::steal(exc.release());
}

// Returns the exception pgcon_err builds, without raising it.
py::Ref map_error(PyObject*, const py::CallArgs& call) { return released(py::pgcon_err(make_error(kMapError, call))); }

// The same as map_error, but through the mapping for failures to connect.
py::Ref map_connect_error(PyObject*, const py::CallArgs& call) {
    return released(py::pgcon_connect_err(make_error(kMapConnectError, call)));
}

// The same mapping called from a thread that does not hold the interpreter lock.
py::Ref map_error_off_thread(PyObject*, const py::CallArgs& call) {
    // Built while the lock is still held, since binding reads Python arguments and may raise.
    pgcon::Error error = make_error(kMapErrorOffThread, call);
    zorva::py::async::PyRef exc;
    // The lock is released for the whole wait. If this thread kept it through the join, a worker
    // that needs it would never get it, and neither thread could go on.
    py::without_gil([&] {
        std::thread worker([&] { exc = py::pgcon_err(std::move(error)); });
        // The worker uses `error` and `exc` by reference, so it must end before this function
        // reads the result or returns.
        worker.join();
    });
    return released(std::move(exc));
}

// Raises the mapped exception instead of returning it, so a test can see it arrive as an ordinary
// Python error.
void raise_error(PyObject*, const py::CallArgs& call) { py::raise_pgcon_err(make_error(kRaiseError, call)); }

const py::Signature kQualify{"qualify(message)"};

std::string qualify(PyObject*, const py::CallArgs& call) {
    auto [message] = kQualify.bind(call, py::text);
    return py::qualify_quoted_names(message);
}

// A failure while adding a function is turned by guard_status into the status the exec slot
// returns, and the import then fails.
int exec_module(PyObject* module) {
    return py::guard_status([&] {
        static const py::Callable functions[] = {
            py::function<&to_cached>(kToCached, "The diagnostic text of the value's DecodedValue."),
            py::function<&roundtrip>(kRoundtrip, "The value converted to a DecodedValue and back."),
            py::function<&params>(kParams, "The diagnostic texts of a plain parameter list."),
            py::function<&from_desc>(kFromDesc, "The Python value of a described DecodedValue."),
            py::function<&desc_text>(kDescText, "The diagnostic text of a described DecodedValue."),
            py::function<&server_roundtrip>(kServerRoundtrip, "A value through the server and back."),
            py::function<&days_from_civil>(kDaysFromCivil),
            py::function<&civil_from_days>(kCivilFromDays),
            py::function<&query_params>(kQueryParams, "Compiled-query parameters with tuple layouts."),
            py::function<&describe_layout>(kDescribe),
            py::function<&map_error>(kMapError, "The exception pgcon_err builds."),
            py::function<&map_connect_error>(kMapConnectError, "The exception pgcon_connect_err builds."),
            py::function<&map_error_off_thread>(kMapErrorOffThread, "pgcon_err called from another thread."),
            py::function<&raise_error>(kRaiseError, "Raises what pgcon_err builds."),
            py::function<&qualify>(kQualify),
        };
        for (const auto& fn : functions) py::add_function(module, fn);
    });
}

// The import machinery stops at the zero entry, so further slots have to go before it.
PyModuleDef_Slot slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&exec_module)},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "values_native", "", 0, nullptr, slots, nullptr, nullptr, nullptr,
};

}  // namespace

// Returns the definition for the import system to create the module from; exec_module runs
// afterwards, through the slot.
PyMODINIT_FUNC PyInit_values_native(void) { return PyModuleDef_Init(&module_def); }
