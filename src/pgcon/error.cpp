/*
 * Builds the errors of the PostgreSQL layer, renders each as a display text and as a nested debug
 * text, and answers questions about them. A server response is stored as a shared DbError inside a
 * ClientError, which may itself sit in a PoolError; Error holds one such failure in a variant, and
 * its queries dig through these layers for the server's fields. Display texts favour the server's
 * bare message, while debug texts keep the wrapping visible. An unknown type OID also carries a
 * reason, which decides both its wording and whether reading the types again is worthwhile.
 */
#include "pgcon/error.hpp"

#include <fmt/format.h>

#include "value/decoded_value.hpp"

namespace zorva::pgcon {
namespace {

std::string quoted(std::string_view text) {
    std::string out;
    value::append_debug_str(text, out);
    return out;
}

// An unset field leaves no trace in the output, while one that is set but empty is still printed,
// so the two can be told apart.
void append_opt_field(std::string& out, const char* name, const std::optional<std::string>& v) {
    if (v) fmt::format_to(std::back_inserter(out), ", {}: {}", name, quoted(*v));
}

}  // namespace

std::string TextError::debug() const { return quoted(text_); }

ClientError ClientError::from_db(DbError db) {
    // The text must be composed before db is moved from on the next line. Severity "ERROR" with
    // message "no such row" gives "ERROR: no such row"; an empty severity gives the message
    // without a leading colon.
    ClientError e(db.severity.empty() ? db.message : db.severity + ": " + db.message);
    e.db_ = std::make_shared<const DbError>(std::move(db));
    return e;
}

// Going through from_db() makes db_error() non-null, so sqlstate() and pg_message() answer as they
// do for a real server response. The optional fields stay unset, hence violated_table() and
// violated_scalar() return nothing.
ClientError ClientError::refusal(std::string sqlstate, std::string message) {
    DbError db;
    db.severity = "ERROR";
    db.code = std::move(sqlstate);
    db.message = std::move(message);
    return from_db(std::move(db));
}

std::string ClientError::display() const { return text_; }

std::string ClientError::debug() const {
    std::string out = "ClientError { message: " + quoted(text_);
    if (db_) {
        out += ", db: DbError { severity: " + quoted(db_->severity) + ", code: " + quoted(db_->code) +
               ", message: " + quoted(db_->message);
        append_opt_field(out, "detail", db_->detail);
        append_opt_field(out, "hint", db_->hint);
        append_opt_field(out, "schema", db_->schema);
        append_opt_field(out, "table", db_->table);
        append_opt_field(out, "column", db_->column);
        append_opt_field(out, "datatype", db_->datatype);
        append_opt_field(out, "constraint", db_->constraint);
        out += " }";
    }
    // The call is virtual and each cause prints its own cause in turn where its debug() does so,
    // which nests the chain inside this text.
    if (source_) out += ", source: " + source_->debug();
    out += " }";
    return out;
}

PoolError PoolError::backend(ClientError error) {
    PoolError e(Kind::Backend);
    // display() and debug() dereference backend_ unchecked for Kind::Backend. That holds because
    // the constructor is private and this factory, which always fills the pointer, is the one
    // place that passes that kind.
    e.backend_ = std::make_shared<const ClientError>(std::move(error));
    return e;
}

PoolError PoolError::unavailable(std::string reason) {
    PoolError e(Kind::Unavailable);
    e.reason_ = std::move(reason);
    return e;
}

std::string PoolError::display() const {
    switch (kind_) {
        case Kind::TimeoutWait: return "timed out waiting for a free connection";
        case Kind::TimeoutCreate: return "timed out opening a new connection";
        case Kind::TimeoutRecycle: return "timed out recycling a connection";
        case Kind::Backend: return "could not open a new connection: " + backend_->display();
        case Kind::Closed: return "the connection pool has been closed";
        case Kind::NoRuntime: return "no runtime to open connections on";
        case Kind::Unavailable: return reason_;
    }
    return {};
}

std::string PoolError::debug() const {
    switch (kind_) {
        case Kind::TimeoutWait: return "Timeout(Wait)";
        case Kind::TimeoutCreate: return "Timeout(Create)";
        case Kind::TimeoutRecycle: return "Timeout(Recycle)";
        case Kind::Backend: return "Backend(" + backend_->debug() + ")";
        case Kind::Closed: return "Closed";
        case Kind::NoRuntime: return "NoRuntime";
        case Kind::Unavailable: return "Unavailable(" + quoted(reason_) + ")";
    }
    return {};
}

std::string BuildError::debug() const { return "BuildError(" + quoted(text_) + ")"; }

std::string Utf8Error::display() const {
    // With 3 valid bytes and an error length of 1 the text is "invalid utf-8 sequence of 1 bytes
    // from index 3"; without a length, the input having ended mid-sequence, it is "incomplete
    // utf-8 byte sequence from index 3".
    if (error_len_) {
        return fmt::format("invalid utf-8 sequence of {} bytes from index {}", *error_len_, valid_up_to_);
    }
    return fmt::format("incomplete utf-8 byte sequence from index {}", valid_up_to_);
}

std::string Utf8Error::debug() const {
    return fmt::format("Utf8Error {{ valid_up_to: {}, error_len: {} }}", valid_up_to_,
                       error_len_ ? fmt::format("Some({})", *error_len_) : std::string("None"));
}

std::string JsonError::debug() const { return "JsonError(" + quoted(message_) + ")"; }

std::string db_error_message(const ClientError& error) {
    // A server response ends the work here: severity and causes are left out, unlike in
    // ClientError::display().
    if (const auto* db = error.db_error()) return db->message;
    std::string text = error.display();
    // Client texts often quote their direct cause already; a cause is appended
    // only when nothing said so far contains it.
    for (const ErrorCause* e = error.source(); e != nullptr; e = e->source()) {
        const auto piece = e->display();
        // The search runs over the text as grown so far, so a cause repeated further down is added
        // once. "connect failed: refused" caused by "refused", itself caused by "host down",
        // becomes "connect failed: refused: host down".
        if (!piece.empty() && text.find(piece) == std::string::npos) {
            text += ": ";
            text += piece;
        }
    }
    return text;
}

Error Error::unknown_type_oid(std::uint32_t oid) {
    // The server gives OIDs from 16384 on to whatever is created after
    // initdb: anything below is part of the server itself.
    constexpr std::uint32_t kFirstNormalOid = 16384;
    // The boundary belongs to the newer types: 16383 is BuiltIn, 16384 is MaybeNew.
    return Error(UnknownOid{oid, oid < kFirstNormalOid ? UnknownOid::Reason::BuiltIn : UnknownOid::Reason::MaybeNew});
}

Error Error::after_fresh_registry() const {
    const auto* unknown = std::get_if<6>(&payload_);
    // Just MaybeNew is rewritten; BuiltIn and every other kind come back as a plain copy. Once
    // rewritten to NotDecoded, heals() is false, so a caller that refreshes on heals() does not
    // refresh again for this error.
    if (unknown == nullptr || unknown->reason != UnknownOid::Reason::MaybeNew) return *this;
    return Error(UnknownOid{unknown->oid, UnknownOid::Reason::NotDecoded});
}

bool Error::heals() const noexcept {
    const auto* unknown = std::get_if<6>(&payload_);
    return unknown != nullptr && unknown->reason == UnknownOid::Reason::MaybeNew;
}

Error Error::message(std::string text) { return Error(CausePtr(std::make_shared<const TextError>(std::move(text)))); }

Error Error::other(CausePtr boxed) {
    // display() and debug() dereference the boxed pointer unchecked, so a null one is replaced by
    // an error with empty text.
    if (!boxed) boxed = std::make_shared<const TextError>(std::string());
    return Error(std::move(boxed));
}

std::string Error::display() const {
    // kind() is the variant index cast to Kind, so the enumerators, the alternatives of payload_
    // and the numbers given to std::get must keep one order. A mismatch makes std::get throw
    // std::bad_variant_access.
    switch (kind()) {
        case Kind::Postgres: return db_error_message(std::get<0>(payload_));
        case Kind::Pool: {
            const auto& pool = std::get<1>(payload_);
            // A backend failure skips PoolError::display() and its "could not open a new
            // connection: " prefix, so users read the same text as for a failed query.
            if (const auto* backend = pool.backend_error()) return db_error_message(*backend);
            return pool.display();
        }
        case Kind::Build: return std::get<2>(payload_).display();
        case Kind::WireLength: return "could not convert slice to array";
        case Kind::Utf8: return std::get<4>(payload_).display();
        case Kind::Json: return std::get<5>(payload_).display();
        case Kind::UnknownTypeOid: {
            const auto& unknown = std::get<6>(payload_);
            switch (unknown.reason) {
                // Leaves the inner switch for the return below it, which suggests refreshing the
                // registry.
                case UnknownOid::Reason::MaybeNew: break;
                case UnknownOid::Reason::BuiltIn:
                    return fmt::format(
                        "no decoder for PostgreSQL type OID {} \u2014 a built-in type this client does not decode; "
                        "cast it to text in the query",
                        unknown.oid);
                case UnknownOid::Reason::NotDecoded:
                    return fmt::format(
                        "no decoder for PostgreSQL type OID {} \u2014 the database's types were read again and this "
                        "one is none the client decodes (an enum, a domain, a composite type, a range, a multirange, "
                        "pgvector's vector or an array of those); cast it to text in the query",
                        unknown.oid);
            }
            return fmt::format(
                "no decoder for PostgreSQL type OID {} \u2014 if this type was created after the connection opened, "
                "the type registry needs refreshing",
                unknown.oid);
        }
        case Kind::Other: return std::get<7>(payload_)->display();
    }
    return {};
}

std::string Error::debug() const {
    switch (kind()) {
        case Kind::Postgres: return "Postgres(" + std::get<0>(payload_).debug() + ")";
        case Kind::Pool: return "Pool(" + std::get<1>(payload_).debug() + ")";
        case Kind::Build: return "Build(" + std::get<2>(payload_).debug() + ")";
        case Kind::WireLength: return "WireLength";
        case Kind::Utf8: return "Utf8(" + std::get<4>(payload_).debug() + ")";
        case Kind::Json: return "Json(" + std::get<5>(payload_).debug() + ")";
        // The reason is not printed, so an error looks the same here before and after
        // after_fresh_registry().
        case Kind::UnknownTypeOid: return fmt::format("UnknownTypeOid {{ oid: {} }}", std::get<6>(payload_).oid);
        case Kind::Other: return "Other(" + std::get<7>(payload_)->debug() + ")";
    }
    return {};
}

// The returned pointer refers into this error or its shared causes, so it must not outlive them.
// Other yields null although it boxes an error: display() already gives the boxed error's text,
// and unrepresentable_value() opens the box itself.
const ErrorCause* Error::source() const {
    switch (kind()) {
        case Kind::Postgres: return &std::get<0>(payload_);
        case Kind::Pool: return &std::get<1>(payload_);
        case Kind::Json: return std::get<5>(payload_).source();
        default: return nullptr;
    }
}

const DbError* Error::db_error() const noexcept {
    // Null for a client-side failure, which has no server fields. A ClientError boxed in the Other
    // kind is not looked into.
    if (const auto* client = client_error()) return client->db_error();
    if (const auto* pool = pool_error()) {
        if (const auto* backend = pool->backend_error()) return backend->db_error();
    }
    return nullptr;
}

std::optional<std::string> Error::sqlstate() const {
    if (const auto* db = db_error()) return db->code;
    return std::nullopt;
}

std::string Error::pg_message() const {
    if (const auto* db = db_error()) return db->message;
    return display();
}

std::optional<std::pair<std::string, std::string>> Error::violated_table() const {
    const auto* db = db_error();
    if (db == nullptr || !db->schema || !db->table) return std::nullopt;
    return std::pair{*db->schema, *db->table};
}

// Independent of violated_table(): an error naming schema, table and data type answers both.
std::optional<std::pair<std::string, std::string>> Error::violated_scalar() const {
    const auto* db = db_error();
    if (db == nullptr || !db->schema || !db->datatype) return std::nullopt;
    return std::pair{*db->schema, *db->datatype};
}

std::optional<std::uint32_t> Error::unknown_oid() const noexcept {
    if (const auto* u = std::get_if<6>(&payload_)) return u->oid;
    return std::nullopt;
}

const UnrepresentableValue* Error::unrepresentable_value() const noexcept {
    const ErrorCause* cause = this;
    while (cause != nullptr) {
        if (const auto* found = dynamic_cast<const UnrepresentableValue*>(cause)) return found;
        const auto* error = dynamic_cast<const Error*>(cause);
        // source() is null for Other, so the box is opened directly; boxes within boxes are
        // handled by the next round. For Postgres the walk goes from this error to its ClientError
        // and on to that one's cause.
        cause = error != nullptr && error->kind() == Kind::Other ? std::get<7>(error->payload_).get() : cause->source();
    }
    return nullptr;
}

std::string UnrepresentableValue::display() const {
    // Position 0 means not yet known, and a name given without a position is then left out.
    // Position 2 with name "age" and reason "too big" reads "parameter $2 ($age): too big".
    if (position_ == 0) return reason_;
    if (!name_.empty()) return fmt::format("parameter ${} (${}): {}", position_, name_, reason_);
    return fmt::format("parameter ${}: {}", position_, reason_);
}

std::string UnrepresentableValue::debug() const {
    return fmt::format("UnrepresentableValue {{ reason: {}, position: {} }}", quoted(reason_), position_);
}

}  // namespace zorva::pgcon
