#pragma once
// The one error type of the PostgreSQL layer. It carries the client, pool or
// codec failure unchanged; its display text is what users finally read in a
// Python exception, so the way that text is assembled is fixed here.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace zorva::pgcon {

// One link of an error chain: an error's own text and, optionally, the error
// that caused it.
class ErrorCause {
public:
    virtual ~ErrorCause() = default;
    virtual std::string display() const = 0;
    virtual std::string debug() const = 0;
    virtual const ErrorCause* source() const { return nullptr; }
};
using CausePtr = std::shared_ptr<const ErrorCause>;

// A plain text error, optionally caused by another.
class TextError final : public ErrorCause {
public:
    explicit TextError(std::string text, CausePtr source = nullptr)
        : text_(std::move(text)), source_(std::move(source)) {}
    std::string display() const override { return text_; }
    std::string debug() const override;
    const ErrorCause* source() const override { return source_.get(); }

private:
    std::string text_;
    CausePtr source_;
};

// The fields of an error response from the server.
struct DbError {
    std::string severity;
    std::string code;  // SQLSTATE, five characters
    std::string message;
    std::optional<std::string> detail;
    std::optional<std::string> hint;
    std::optional<std::string> schema;
    std::optional<std::string> table;
    std::optional<std::string> column;
    std::optional<std::string> datatype;
    std::optional<std::string> constraint;
};

// An error of the PostgreSQL client: either an error response from the server
// (with its fields), or a client-side failure (connection, protocol, parameter
// serialisation) with the client's text and its cause.
class ClientError final : public ErrorCause {
public:
    explicit ClientError(std::string text, CausePtr source = nullptr)
        : text_(std::move(text)), source_(std::move(source)) {}
    static ClientError from_db(DbError db);
    // An error the client reports in the server's own form, severity ERROR, where
    // the server said nothing or said it otherwise: the caller's code tells it apart.
    static ClientError refusal(std::string sqlstate, std::string message);

    const DbError* db_error() const noexcept { return db_.get(); }
    std::string display() const override;
    std::string debug() const override;
    const ErrorCause* source() const override { return source_.get(); }

private:
    std::string text_;
    CausePtr source_;
    // Shared, so that errors stay small to move around: they travel inside
    // every fallible result.
    std::shared_ptr<const DbError> db_;
};

// An error of the connection pool.
class PoolError final : public ErrorCause {
public:
    enum class Kind : std::uint8_t { TimeoutWait, TimeoutCreate, TimeoutRecycle, Backend, Closed, NoRuntime, Unavailable };

    static PoolError timeout_wait() { return PoolError(Kind::TimeoutWait); }
    static PoolError timeout_create() { return PoolError(Kind::TimeoutCreate); }
    static PoolError timeout_recycle() { return PoolError(Kind::TimeoutRecycle); }
    static PoolError closed() { return PoolError(Kind::Closed); }
    static PoolError no_runtime() { return PoolError(Kind::NoRuntime); }
    // A connection attempt failed with this client error.
    static PoolError backend(ClientError error);
    // No connection can be had, for the reason given (the display text), and waiting
    // for one would never end.
    static PoolError unavailable(std::string reason);

    Kind kind() const noexcept { return kind_; }
    bool is_timeout() const noexcept {
        return kind_ == Kind::TimeoutWait || kind_ == Kind::TimeoutCreate || kind_ == Kind::TimeoutRecycle;
    }
    const ClientError* backend_error() const noexcept { return backend_.get(); }
    std::string display() const override;
    std::string debug() const override;
    const ErrorCause* source() const override { return backend_.get(); }

private:
    explicit PoolError(Kind kind) : kind_(kind) {}
    Kind kind_;
    std::shared_ptr<const ClientError> backend_;
    std::string reason_;
};

// The pool could not be built from its settings.
class BuildError final : public ErrorCause {
public:
    explicit BuildError(std::string text) : text_(std::move(text)) {}
    std::string display() const override { return text_; }
    std::string debug() const override;

private:
    std::string text_;
};

// A byte slice had the wrong length for a fixed-size value.
struct WireLengthError {};

// Bytes that are not UTF-8: how many bytes from the start are valid, and the
// length of the invalid sequence there (none when the input ends inside a
// sequence).
class Utf8Error final : public ErrorCause {
public:
    Utf8Error(std::size_t valid_up_to, std::optional<std::uint8_t> error_len)
        : valid_up_to_(valid_up_to), error_len_(error_len) {}
    std::size_t valid_up_to() const noexcept { return valid_up_to_; }
    std::optional<std::uint8_t> error_len() const noexcept { return error_len_; }
    std::string display() const override;
    std::string debug() const override;

private:
    std::size_t valid_up_to_;
    std::optional<std::uint8_t> error_len_;
};

// A JSON text that could not be read (its message names line and column), or
// a JSON value that could not be written.
class JsonError final : public ErrorCause {
public:
    explicit JsonError(std::string message, CausePtr source = nullptr)
        : message_(std::move(message)), source_(std::move(source)) {}
    std::string display() const override { return message_; }
    std::string debug() const override;
    const ErrorCause* source() const override { return source_.get(); }

private:
    std::string message_;
    CausePtr source_;
};

// A parameter value that its type cannot hold as it is (an integer beyond
// int4, a finite float beyond float4, a NaN or an infinity inside JSON) or
// that the encoder refuses for its type. It is refused rather than sent as
// another value. The statement layer adds the parameter's position (counted
// from 1, as in $1) and, for a compiled query, its name; Python raises
// ValueError for it.
class UnrepresentableValue final : public ErrorCause {
public:
    explicit UnrepresentableValue(std::string reason, std::size_t position = 0, std::string name = {})
        : reason_(std::move(reason)), position_(position), name_(std::move(name)) {}
    const std::string& reason() const noexcept { return reason_; }
    std::size_t position() const noexcept { return position_; }
    // "parameter $2: {reason}", "parameter $2 ($age): {reason}" with a name,
    // or the reason alone before a position is known.
    std::string display() const override;
    std::string debug() const override;

private:
    std::string reason_;
    std::size_t position_;
    std::string name_;
};

// The display text of a client error: the server's primary message alone for
// an error response, otherwise the client's text followed by each cause in the
// chain whose text it does not already contain.
std::string db_error_message(const ClientError& error);

class Error final : public ErrorCause {
public:
    enum class Kind : std::uint8_t { Postgres, Pool, Build, WireLength, Utf8, Json, UnknownTypeOid, Other };

    Error(ClientError e) : payload_(std::in_place_index<0>, std::move(e)) {}  // NOLINT: conversions
    Error(PoolError e) : payload_(std::in_place_index<1>, std::move(e)) {}    // NOLINT
    Error(BuildError e) : payload_(std::in_place_index<2>, std::move(e)) {}   // NOLINT
    Error(WireLengthError e) : payload_(std::in_place_index<3>, e) {}          // NOLINT
    Error(Utf8Error e) : payload_(std::in_place_index<4>, std::move(e)) {}    // NOLINT
    Error(JsonError e) : payload_(std::in_place_index<5>, std::move(e)) {}    // NOLINT

    // A value of a type the decoder does not read. A built-in type (an OID
    // below 16384, the first the server gives to types created after it was
    // set up) says so; any other may be new since the registry was read.
    static Error unknown_type_oid(std::uint32_t oid);
    // The same error from a registry that was just read from the database:
    // the type is there, of a kind the decoder does not read.
    Error after_fresh_registry() const;
    // Whether reading the database's types again may let the value decode:
    // an UnknownTypeOid of a type that may be new.
    bool heals() const noexcept;
    // An error of the Other kind whose display text is the given text.
    static Error message(std::string text);
    static Error message(std::string_view text) { return message(std::string(text)); }
    static Error message(const char* text) { return message(std::string(text)); }
    // An error of the Other kind carrying any error.
    static Error other(CausePtr boxed);

    Kind kind() const noexcept { return static_cast<Kind>(payload_.index()); }

    std::string display() const override;
    std::string debug() const override;
    // The next error in the chain: the client error, the pool error, or the
    // JSON error's own cause; none for the other kinds.
    const ErrorCause* source() const override;
    const ErrorCause* cause() const { return source(); }

    // The server's error response, for Postgres and a pool's backend error.
    const DbError* db_error() const noexcept;
    std::optional<std::string> sqlstate() const;
    // The server's primary message when there is one, else the display text.
    std::string pg_message() const;
    // (schema, table) when the server named both.
    std::optional<std::pair<std::string, std::string>> violated_table() const;
    // (schema, data type) when the server named both; a domain's check reports it.
    std::optional<std::pair<std::string, std::string>> violated_scalar() const;

    // Payloads, each present only for its kind.
    const ClientError* client_error() const noexcept { return std::get_if<0>(&payload_); }
    const PoolError* pool_error() const noexcept { return std::get_if<1>(&payload_); }
    std::optional<std::uint32_t> unknown_oid() const noexcept;
    // The refused parameter value somewhere in the chain, looking inside errors
    // of the Other kind too.
    const UnrepresentableValue* unrepresentable_value() const noexcept;

private:
    struct UnknownOid {
        enum class Reason : std::uint8_t { MaybeNew, BuiltIn, NotDecoded };
        std::uint32_t oid;
        Reason reason;
    };
    explicit Error(UnknownOid u) : payload_(std::in_place_index<6>, u) {}
    explicit Error(CausePtr boxed) : payload_(std::in_place_index<7>, std::move(boxed)) {}

    std::variant<ClientError, PoolError, BuildError, WireLengthError, Utf8Error, JsonError, UnknownOid, CausePtr>
        payload_;
};

}  // namespace zorva::pgcon
