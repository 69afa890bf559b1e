/*
 * Prepares statements through libpq, finds the types of their parameters, encodes values for them
 * and decodes what comes back. A prepare first brings the connection's caches up to date, then
 * sends the text, reads the parameter OIDs and turns them into type descriptions, asking the
 * catalogue where the cache and the built-in table have no answer. The Statement that results is
 * what binding encodes against, giving a sender that owns its bytes. The calls share the
 * connection's caches: statements by text, types by OID, and the names still to be closed on the
 * server, which wait there until no transaction is open.
 */
#include "pgcon/statements.hpp"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <unordered_set>

#include <fmt/format.h>

#include "pgcon/codec.hpp"
#include "pgcon/oids.hpp"
#include "pgcon/session_state.hpp"
#include "pgcon/utf8.hpp"

namespace zorva::pgcon {
namespace {

using value::DecodedValue;

// The catalogue facts the encoder needs about parameter types: kind, array
// element, range subtype, domain base and composite fields.
constexpr const char* kTypeInfoSql =
    "SELECT t.oid::int8, t.typname::text, t.typtype::text, t.typcategory::text, t.typelem::int8, "
    "t.typbasetype::int8, COALESCE(r.rngsubtype, m.rngsubtype, 0)::int8, "
    "ARRAY(SELECT a.attname::text FROM pg_attribute a WHERE a.attrelid = t.typrelid AND a.attnum > 0 "
    "AND NOT a.attisdropped ORDER BY a.attnum), "
    "ARRAY(SELECT a.atttypid::int8 FROM pg_attribute a WHERE a.attrelid = t.typrelid AND a.attnum > 0 "
    "AND NOT a.attisdropped ORDER BY a.attnum) "
    "FROM pg_type t LEFT JOIN pg_range r ON r.rngtypid = t.oid LEFT JOIN pg_range m ON m.rngmultitypid = t.oid "
    "WHERE t.oid = ANY($1::oid[])";

// A statement's parameter types, from the session's prepared statements.
constexpr const char* kParamTypesSql =
    "SELECT parameter_types::oid[]::int8[] FROM pg_prepared_statements WHERE name = $1";

// The protocol counts a statement's parameters in 16 bits. More are refused
// before anything is sent; libpq would refuse them only after the prepare.
constexpr std::size_t kMaxParams = 65535;

// One row of kTypeInfoSql. An OID of 0 in elem, base or subtype means that the type has no such
// reference. Entry i of field_names and entry i of field_types describe the same column of a
// composite.
struct TypeRow {
    std::uint32_t oid = 0;
    std::string name;
    char typtype = 'b';
    char category = 'U';
    std::uint32_t elem = 0;
    std::uint32_t base = 0;
    std::uint32_t subtype = 0;
    std::vector<std::string> field_names;
    std::vector<std::uint32_t> field_types;
};

Error protocol_error(std::string text) { return ClientError(std::move(text)); }

// Tests for NULL first, because PQgetvalue gives an empty string for NULL, which would otherwise
// be decoded as a value. The bytes are a view into r, which must outlive the call.
std::expected<DecodedValue, Error> cell(const PGresult* r, int row, int col) {
    if (PQgetisnull(r, row, col)) return DecodedValue();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(PQgetvalue(r, row, col));
    return decode_value(PQftype(r, col), WireBytes(bytes, static_cast<std::size_t>(PQgetlength(r, row, col))),
                        ExtensionOids{});
}

// Reads the columns by position: their order and the count of 9 must match the select list of
// kTypeInfoSql, so the two change together.
std::expected<std::vector<TypeRow>, Error> read_type_rows(const PGresult* r) {
    std::vector<TypeRow> out;
    // An OID is unsigned and can exceed what a signed 32-bit number holds, so the query casts it
    // to int8: 4294967295 arrives intact and the cast back to 32 bits loses nothing. A value that
    // is not an integer becomes 0, read later as no reference.
    const auto as_oid = [](const DecodedValue& v) -> std::uint32_t {
        const auto* i = v.get_if<value::I64>();
        return i != nullptr ? static_cast<std::uint32_t>(i->value) : 0;
    };
    const auto as_text = [](const DecodedValue& v) -> std::string {
        const auto* s = v.get_if<value::Str>();
        return s != nullptr ? s->value : std::string();
    };
    for (int row = 0; row < PQntuples(r); ++row) {
        std::vector<DecodedValue> cols;
        for (int c = 0; c < 9; ++c) {
            auto v = cell(r, row, c);
            if (!v) return std::unexpected(std::move(v.error()));
            cols.push_back(std::move(*v));
        }
        TypeRow t;
        t.oid = as_oid(cols[0]);
        t.name = as_text(cols[1]);
        const auto typtype = as_text(cols[2]);
        const auto category = as_text(cols[3]);
        t.typtype = typtype.empty() ? 'b' : typtype[0];
        t.category = category.empty() ? 'U' : category[0];
        t.elem = as_oid(cols[4]);
        t.base = as_oid(cols[5]);
        t.subtype = as_oid(cols[6]);
        if (const auto* names = cols[7].get_if<value::Array>()) {
            for (const auto& n : names->items) t.field_names.push_back(as_text(n));
        }
        if (const auto* types = cols[8].get_if<value::Array>()) {
            for (const auto& n : types->items) t.field_types.push_back(as_oid(n));
        }
        // build_type walks field_names and uses the same index in field_types, so lists of
        // different lengths would make it read past the end.
        if (t.field_types.size() != t.field_names.size()) return std::unexpected(protocol_error("malformed type row"));
        out.push_back(std::move(t));
    }
    return out;
}

asio::awaitable<std::expected<std::vector<TypeRow>, Error>> fetch_type_rows(Connection& client,
                                                                            const std::vector<std::uint32_t>& oids) {
    // The OIDs travel as one array literal in text form: 23 and 1043 become {23,1043}. Passing no
    // formats array is what marks the parameter as text, while the closing 1 of the send asks for
    // binary results, the form that cell decodes.
    std::string list = "{";
    for (std::size_t i = 0; i < oids.size(); ++i) {
        if (i > 0) list += ',';
        list += std::to_string(oids[i]);
    }
    list += '}';
    Connection::Sender send = [list = std::move(list)](pg_conn* c) {
        const Oid types[] = {1028};  // oid[]
        const char* values[] = {list.c_str()};
        return PQsendQueryParams(c, kTypeInfoSql, 1, types, values, nullptr, nullptr, 1);
    };
    auto results = co_await client.exchange(std::move(send));
    if (!results) co_return std::unexpected(std::move(results.error()));
    if (results->size() != 1) co_return std::unexpected(protocol_error("unexpected results for a type lookup"));
    co_return read_type_rows(results->front().get());
}

// Builds the description of `oid` from the cache, the built-in table or the
// fetched rows, filling the cache on the way.
PgTypePtr build_type(Connection::Caches& caches, const std::unordered_map<std::uint32_t, TypeRow>& rows,
                     std::uint32_t oid, int depth) {
    // A type is stored only after the types it refers to. For an array of a domain over int4, the
    // call for the array descends to the domain and then to int4, and they enter the cache in the
    // reverse order. A null result means that the type, or one it refers to, has no row; it is not
    // cached then, so a later prepare asks the catalogue again, though inner types already built
    // stay.
    if (const auto it = caches.types.find(oid); it != caches.types.end()) return it->second;
    PgTypePtr t = known_builtin_type(oid);
    if (!t) {
        const auto row = rows.find(oid);
        // Catalogue types cannot contain themselves; the bound only guards
        // against a catalogue changing under our feet.
        if (row == rows.end() || depth > 32) return nullptr;
        const TypeRow& r = row->second;
        const auto inner = [&](std::uint32_t ref) { return build_type(caches, rows, ref, depth + 1); };
        switch (r.typtype) {
            case 'c': {
                std::vector<PgField> fields;
                for (std::size_t i = 0; i < r.field_names.size(); ++i) {
                    auto ft = inner(r.field_types[i]);
                    if (!ft) return nullptr;
                    fields.push_back(PgField{r.field_names[i], std::move(ft)});
                }
                t = PgType::composite(oid, r.name, std::move(fields));
                break;
            }
            case 'd': {
                auto base = inner(r.base);
                if (!base) return nullptr;
                t = PgType::domain_over(oid, r.name, std::move(base));
                break;
            }
            case 'e': t = PgType::enumeration(oid, r.name); break;
            case 'r': {
                auto sub = inner(r.subtype);
                if (!sub) return nullptr;
                t = PgType::range_of(oid, r.name, std::move(sub));
                break;
            }
            // The subtype comes from the range that names this multirange as its own, so inner is
            // the element type and not the range: for int4multirange it is int4, the same as for
            // int4range.
            case 'm': {
                auto sub = inner(r.subtype);
                if (!sub) return nullptr;
                auto m = std::make_shared<PgType>();
                m->oid = oid;
                m->name = r.name;
                m->kind = PgType::Kind::Multirange;
                m->inner = std::move(sub);
                t = std::move(m);
                break;
            }
            case 'p': {
                auto p = std::make_shared<PgType>();
                p->oid = oid;
                p->name = r.name;
                p->kind = PgType::Kind::Pseudo;
                t = std::move(p);
                break;
            }
            default:
                // A type's typelem alone does not make it an array: point has one (float8) but is
                // of category G. Both tests are needed to keep such a type a simple one.
                if (r.category == 'A' && r.elem != 0) {
                    auto elem = inner(r.elem);
                    if (!elem) return nullptr;
                    t = PgType::array_of(oid, r.name, std::move(elem));
                } else {
                    t = PgType::simple(oid, r.name);
                }
                break;
        }
    }
    caches.types.emplace(oid, t);
    return t;
}

// The descriptions of the parameter types, asking the catalogue (once per
// connection) for any type the built-in table does not cover; `asked` tells
// whether it did.
asio::awaitable<std::expected<std::vector<PgTypePtr>, Error>> resolve_types(Connection& client,
                                                                            const std::vector<std::uint32_t>& oids,
                                                                            bool& asked_catalogue) {
    auto& caches = client.caches;
    // Types are fetched level by level, and nothing is built until the loop ends, since a
    // description needs its inner types first. A domain over an array of a composite takes one
    // round for the domain, one for the array, one for the composite, and another if a field's
    // type is unknown too.
    std::unordered_map<std::uint32_t, TypeRow> rows;
    std::unordered_set<std::uint32_t> asked;
    // The asked set covers what the other tests cannot: an OID met twice before its row has
    // arrived, and one for which the catalogue returned no row, which would otherwise be requested
    // again in each round.
    const auto needed = [&](std::uint32_t oid) {
        return !caches.types.contains(oid) && !rows.contains(oid) && !asked.contains(oid) && !known_builtin_type(oid);
    };
    std::vector<std::uint32_t> wanted;
    for (auto oid : oids) {
        if (needed(oid)) {
            asked.insert(oid);
            wanted.push_back(oid);
        }
    }
    // The flag is raised before the query goes out, since the query replaces the unnamed
    // statement. The bound of 16 rounds ends the search for types nested deeper; an OID still
    // without a row then makes build_type return null, and the caller gets an error below.
    for (int round = 0; !wanted.empty() && round < 16; ++round) {
        asked_catalogue = true;
        auto fetched = co_await fetch_type_rows(client, wanted);
        if (!fetched) co_return std::unexpected(std::move(fetched.error()));
        wanted.clear();
        for (auto& row : *fetched) rows.emplace(row.oid, std::move(row));
        // Goes over the rows of earlier rounds as well, which adds no repeats because needed
        // refuses references already asked for.
        for (const auto& [oid, row] : rows) {
            std::vector<std::uint32_t> refs = row.field_types;
            refs.push_back(row.base);
            refs.push_back(row.subtype);
            if (row.category == 'A') refs.push_back(row.elem);
            for (auto ref : refs) {
                if (ref != 0 && needed(ref)) {
                    asked.insert(ref);
                    wanted.push_back(ref);
                }
            }
        }
    }
    // Built from the list as given, repeats included, so that entry i describes parameter $(i +
    // 1), as binding expects.
    std::vector<PgTypePtr> out;
    out.reserve(oids.size());
    for (auto oid : oids) {
        auto t = build_type(caches, rows, oid, 0);
        if (!t) co_return std::unexpected(protocol_error(fmt::format("could not look up the type with OID {}", oid)));
        out.push_back(std::move(t));
    }
    co_return out;
}

// Cached statements of an older epoch are dropped here and closed on the
// server once the connection is outside any transaction, where a failing
// DEALLOCATE cannot abort the caller's work.
// A DEALLOCATE that fails on a live connection means the session no longer
// holds statements the cache counts on (the caller closed them itself):
// nothing cached is reused then. One that fails because the connection
// died is the failure of the statement about to be prepared.
asio::awaitable<std::expected<void, Error>> sync_caches(Connection& client) {
    auto& caches = client.caches;
    if (client.cache_epoch) {
        // Recording the new epoch along with the clearing makes each change empty these caches
        // once. Statements leave their names behind for closing; types exist only on this side and
        // are just dropped.
        const auto epoch = client.cache_epoch->load(std::memory_order_acquire);
        if (epoch != caches.epoch) {
            for (auto& [sql, st] : caches.statements) caches.stale.push_back(st->name);
            caches.statements.clear();
            caches.types.clear();
            caches.epoch = epoch;
        }
    }
    // Within a transaction the names stay on the list and a later call closes them.
    if (!caches.stale.empty() && client.transaction_status() == PQTRANS_IDLE) {
        std::string sql;
        // All the names go in one round trip, as in DEALLOCATE zorva_s3;DEALLOCATE zorva_s7; and
        // need no quoting, being a lower-case prefix and a number. The list is emptied before the
        // send, so that a name the server no longer knows cannot fail every later prepare as well.
        for (const auto& name : caches.stale) sql += "DEALLOCATE " + name + ";";
        caches.stale.clear();
        auto closed = co_await client.simple_query(sql);
        if (!closed) {
            if (client.lost()) co_return std::unexpected(std::move(closed.error()));
            caches.statements.clear();
            caches.types.clear();
        }
    }
    co_return std::expected<void, Error>();
}

// The highest $n in the text, or more: a $ and digits inside a literal or a
// comment count too. The server numbers a statement's parameters up to the
// highest one it refers to, so it never has more than this.
std::size_t highest_placeholder(std::string_view sql) {
    std::size_t highest = 0;
    for (std::size_t i = sql.find('$'); i != std::string_view::npos; i = sql.find('$', i)) {
        std::size_t n = 0;
        // Holding n at 65536, one above the limit, keeps a long run of digits from overflowing
        // while still counting as too many. The text "a = $12 AND b = $3" gives 12, and a $
        // without digits gives 0. The index stops on the first character after the digits, where
        // the next search begins, so the second $ of "$$1" is not skipped.
        for (++i; i < sql.size() && sql[i] >= '0' && sql[i] <= '9'; ++i) {
            n = std::min<std::size_t>(n * 10 + static_cast<std::size_t>(sql[i] - '0'), kMaxParams + 1);
        }
        highest = std::max(highest, n);
    }
    return highest;
}

// libpq gives up a connection ("lost synchronization with server") when a
// parameter description is longer than 30000 bytes, which it is from 7499
// parameters on: six bytes and four per parameter.
constexpr std::size_t kDescribableParams = (30000 - 6) / 4;

asio::awaitable<std::expected<std::vector<std::uint32_t>, Error>> described_param_types(Connection& client,
                                                                                        const std::string& name) {
    // Capturing name by reference is enough: this coroutine waits for the exchange to end, and the
    // string belongs to a caller that waits for this coroutine. An empty name describes the
    // unnamed statement.
    Connection::Sender describe = [&name](pg_conn* c) { return PQsendDescribePrepared(c, name.c_str()); };
    auto described = co_await client.exchange(std::move(describe));
    if (!described) co_return std::unexpected(std::move(described.error()));
    if (described->size() != 1) {
        co_return std::unexpected(protocol_error("unexpected results for a statement description"));
    }
    const PGresult* d = described->front().get();
    std::vector<std::uint32_t> oids;
    for (int i = 0; i < PQnparams(d); ++i) oids.push_back(PQparamtype(d, i));
    co_return oids;
}

// The same list read from the session's catalogue of prepared statements,
// which has no length limit; it knows named statements only.
asio::awaitable<std::expected<std::vector<std::uint32_t>, Error>> catalogued_param_types(Connection& client,
                                                                                         const std::string& name) {
    Connection::Sender send = [&name](pg_conn* c) {
        const Oid types[] = {25};  // text
        const char* values[] = {name.c_str()};
        return PQsendQueryParams(c, kParamTypesSql, 1, types, values, nullptr, nullptr, 1);
    };
    auto results = co_await client.exchange(std::move(send));
    if (!results) co_return std::unexpected(std::move(results.error()));
    // The lookup by name gives no row when the session holds no such statement, which must be
    // caught before row 0 is read.
    if (results->size() != 1 || PQntuples(results->front().get()) != 1) {
        co_return std::unexpected(protocol_error("unexpected results for a statement's parameter types"));
    }
    auto column = cell(results->front().get(), 0, 0);
    if (!column) co_return std::unexpected(std::move(column.error()));
    // The list may well end up empty: highest_placeholder also counts a $9000 inside a literal, so
    // a statement without parameters can be sent down this path.
    std::vector<std::uint32_t> oids;
    if (const auto* items = column->get_if<value::Array>()) {
        oids.reserve(items->items.size());
        for (const auto& item : items->items) {
            const auto* oid = item.get_if<value::I64>();
            if (oid == nullptr) co_return std::unexpected(protocol_error("malformed parameter type list"));
            oids.push_back(static_cast<std::uint32_t>(oid->value));
        }
    }
    co_return oids;
}

// No parameter types are passed, so the server infers them, and they have to be read back
// afterwards. An empty name replaces the session's unnamed statement, whereas a name already in
// use is an error, which is why names are numbered from a counter.
asio::awaitable<std::expected<void, Error>> send_prepare(Connection& client, const std::string& name,
                                                         const std::string& text) {
    Connection::Sender prepare = [&name, &text](pg_conn* c) {
        return PQsendPrepare(c, name.c_str(), text.c_str(), 0, nullptr);
    };
    auto prepared = co_await client.exchange(std::move(prepare));
    if (!prepared) co_return std::unexpected(std::move(prepared.error()));
    co_return std::expected<void, Error>();
}

// The parameter types of a statement just prepared under `name` from `text`.
asio::awaitable<std::expected<std::vector<PgTypePtr>, Error>> param_types(Connection& client, const std::string& name,
                                                                          const std::string& text, bool many_params) {
    // Two separate awaits: g++ 12 destroys the temporaries of a co_await
    // inside a conditional expression twice.
    std::expected<std::vector<std::uint32_t>, Error> oids;
    if (many_params) {
        oids = co_await catalogued_param_types(client, name);
    } else {
        oids = co_await described_param_types(client, name);
    }
    if (!oids) co_return std::unexpected(std::move(oids.error()));
    bool asked_catalogue = false;
    // Types found here enter the connection's cache, so the extra queries, and the second prepare
    // below, are not repeated for the same types until the cache is cleared.
    auto types = co_await resolve_types(client, *oids, asked_catalogue);
    if (!types) co_return std::unexpected(std::move(types.error()));
    // The catalogue query took the unnamed statement's place; without a
    // second prepare the caller would run that query with its parameters.
    if (name.empty() && asked_catalogue) {
        auto again = co_await send_prepare(client, name, text);
        if (!again) co_return std::unexpected(std::move(again.error()));
    }
    co_return types;
}

asio::awaitable<std::expected<StatementPtr, Error>> prepare_named(Connection& client, std::string name,
                                                                  std::string_view sql) {
    // libpq takes the text as a C string, which a NUL byte would cut short: the server would
    // prepare only the part before it. The check comes before anything is sent.
    if (auto ok = refuse_nul(sql, "SQL text"); !ok) co_return std::unexpected(std::move(ok.error()));
    // The bound works out to 7498: a text whose highest placeholder is $7498 is still described
    // through the protocol, and one with $7499 goes through the catalogue.
    const bool many_params = highest_placeholder(sql) > kDescribableParams;
    // The catalogue cannot see the unnamed statement: such a statement gets a
    // name of its own, closed again at the connection's next prepare.
    const bool named_for_now = many_params && name.empty();
    if (named_for_now) name = fmt::format("zorva_f{}", client.caches.next_statement++);
    const std::string text(sql);
    auto prepared = co_await send_prepare(client, name, text);
    if (!prepared) co_return std::unexpected(std::move(prepared.error()));
    // Listed only once the server has accepted the prepare, because closing an unknown name fails
    // and makes sync_caches drop the whole cache. Listed before the types are read, so that a
    // failure there still leaves the name to be closed.
    if (named_for_now) client.caches.stale.push_back(name);
    auto types = co_await param_types(client, name, text, many_params);
    if (!types) co_return std::unexpected(std::move(types.error()));
    auto st = std::make_shared<Statement>();
    // The pool's own globals statements are tracked on their own.
    st->changes_session =
        sql != kSetGlobalsSessionSql && sql != kSetGlobalsLocalSql
            ? session_changes(sql, client.standard_conforming_strings())
            : SessionChanges{0};
    st->name = std::move(name);
    st->param_types = std::move(*types);
    co_return StatementPtr(std::move(st));
}

}  // namespace

// Takes the last word of the tag as the count: "INSERT 0 5" gives 5 and "SELECT 3" gives 3. A tag
// without a count, such as "CREATE TABLE", gives 0, and so does a number followed by other
// characters or one too large for 64 bits.
std::uint64_t rows_from_command_tag(std::string_view tag) noexcept {
    const auto space = tag.rfind(' ');
    const auto word = space == std::string_view::npos ? tag : tag.substr(space + 1);
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
    if (word.empty() || ec != std::errc() || end != word.data() + word.size()) return 0;
    return n;
}

// Copies each valid stretch and puts U+FFFD in place of what breaks it. For the bytes 61 FF 62 the
// first stretch is "a", the FF becomes the replacement character, and the loop goes on with "b".
// The replacement takes three bytes, so the result can be longer than the input and the reserve is
// only a first guess.
std::string utf8_lossy(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const auto err = find_utf8_error(bytes);
        if (!err) {
            out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            break;
        }
        out.append(reinterpret_cast<const char*>(bytes.data()), err->valid_up_to());
        out += "\xEF\xBF\xBD";
        if (!err->error_len()) break;  // an incomplete sequence at the end
        bytes = bytes.subspan(err->valid_up_to() + *err->error_len());
    }
    return out;
}

namespace {

// The counter only grows here, so the smallest last_used belongs to the statement unused for
// longest, which is the one make_room picks. Each path that hands out a cached statement has to
// pass through this function, or a busy statement would look idle.
const StatementPtr& note_use(Connection::Caches& caches, const StatementPtr& st) {
    st->last_used = ++caches.uses;
    return st;
}

// Makes room for one more statement: the least recently used is closed on
// the server at the next prepare outside a transaction.
void make_room(Connection::Caches& caches) {
    // Runs just before an insert, so a full cache is back at its limit afterwards and not one
    // above it.
    if (caches.statements.size() < kMaxCachedStatements) return;
    const auto oldest = std::ranges::min_element(
        caches.statements, {}, [](const auto& entry) { return entry.second->last_used; });
    // The name is saved before the entry goes. A StatementPtr held elsewhere keeps the object
    // alive but not the server's statement, which the next prepare outside a transaction closes.
    caches.stale.push_back(oldest->second->name);
    caches.statements.erase(oldest);
}

}  // namespace

// The caches are brought up to date before the lookup; the other way round, a statement of an
// older epoch could be returned just as its name is being closed.
asio::awaitable<std::expected<StatementPtr, Error>> prepare_cached(Connection& client, std::string_view sql) {
    auto synced = co_await sync_caches(client);
    if (!synced) co_return std::unexpected(std::move(synced.error()));
    auto& caches = client.caches;
    // The key is the exact text, so two queries that differ only in spacing are two statements.
    if (const auto it = caches.statements.find(std::string(sql)); it != caches.statements.end()) {
        co_return note_use(caches, it->second);
    }
    // The number is spent even if the prepare fails. The server may have accepted the name before
    // a later step failed, and a retry under the same name would then be refused.
    auto st = co_await prepare_named(client, fmt::format("zorva_s{}", caches.next_statement++), sql);
    if (!st) co_return std::unexpected(std::move(st.error()));
    // Done after the prepare has succeeded, so a text the server refuses pushes nothing out of the
    // cache.
    make_room(caches);
    caches.statements.emplace(std::string(sql), note_use(caches, *st));
    co_return std::move(*st);
}

// Leaves the result out of the cache. Its statement is normally the unnamed one, which the next
// unnamed prepare or parameterised query replaces, so it has to be run before either. Callers must
// use the name in the Statement and not assume it is empty, since a text with very many
// placeholders gets a real one.
asio::awaitable<std::expected<StatementPtr, Error>> prepare_fresh(Connection& client, std::string_view sql) {
    auto synced = co_await sync_caches(client);
    if (!synced) co_return std::unexpected(std::move(synced.error()));
    co_return co_await prepare_named(client, std::string(), sql);
}

std::expected<void, Error> check_param_count(std::size_t n) {
    if (n <= kMaxParams) return {};
    return std::unexpected(Error(ClientError(
        fmt::format("a statement can take at most {} parameters, but {} were given", kMaxParams, n))));
}

// Answers without a round trip. Null does not only mean an unknown text: it is also returned while
// names wait to be closed or the epoch has moved on, because sync_caches has work to do first and
// this function cannot await it.
StatementPtr find_cached(Connection& client, std::string_view sql) {
    auto& caches = client.caches;
    if (!caches.stale.empty()) return nullptr;
    if (client.cache_epoch && client.cache_epoch->load(std::memory_order_acquire) != caches.epoch) return nullptr;
    const auto it = caches.statements.find(std::string(sql));
    return it != caches.statements.end() ? note_use(caches, it->second) : nullptr;
}

namespace {

// Follows the inner link, so a composite wrapped in another type is found too. The fields of a
// composite need no visit, since reaching it already answers the question.
bool holds_composite(const PgType& type, int depth = 0) {
    if (type.kind == PgType::Kind::Composite) return true;
    // Catalogue types cannot contain themselves; the bound only guards.
    return depth < 64 && type.inner && holds_composite(*type.inner, depth + 1);
}

}  // namespace

// A composite's field list is fixed when its description is built, so altering the type leaves the
// cached one out of date. Dropping the statement makes the next prepare_cached start afresh, and
// dropping all types makes it read the catalogue again, as other cached descriptions may contain
// the same composite. False means that nothing was dropped: the text is not cached, or none of its
// parameters holds a composite.
bool forget_composite_layouts(Connection& client, std::string_view sql) {
    auto& caches = client.caches;
    const auto it = caches.statements.find(std::string(sql));
    if (it == caches.statements.end()) return false;
    const auto& types = it->second->param_types;
    if (std::none_of(types.begin(), types.end(), [](const PgTypePtr& t) { return t && holds_composite(*t); })) {
        return false;
    }
    caches.stale.push_back(it->second->name);
    caches.statements.erase(it);
    caches.types.clear();
    return true;
}

namespace {

// The bytes of one bound statement, kept alive until libpq has taken them.
struct Bound {
    // The encoded values back to back. The entries of values point into this string, so it must
    // neither grow nor move once they are set.
    std::string buffer;
    std::vector<int> lengths;
    std::vector<int> formats;
    std::vector<const char*> values;
};

}  // namespace

std::expected<Connection::Sender, Error> bind_statement(const Statement& statement, Params params,
                                                        const std::vector<std::string>* names) {
    // Comes before the comparison with the statement, so a list beyond the protocol's limit gets
    // the message about the limit and not the one about a mismatch.
    if (auto ok = check_param_count(params.size()); !ok) return std::unexpected(std::move(ok.error()));
    const std::size_t n = statement.param_types.size();
    if (params.size() != n) {
        std::string text = fmt::format("expected {} parameters but got {}", n, params.size());
        // The parameters left without a value, by the names the query gave them.
        if (names != nullptr && params.size() < n && names->size() == n) {
            // With three parameters named id, a and b and one value given, the message reads:
            // expected 3 parameters but got 1: no value for $2 ($a), $3 ($b).
            for (std::size_t i = params.size(); i < n; ++i) {
                text += fmt::format("{}${} (${})", i == params.size() ? ": no value for " : ", ", i + 1, (*names)[i]);
            }
        }
        return std::unexpected(Error(ClientError(std::move(text))));
    }
    auto bound = std::make_unique<Bound>();
    // Positions are kept instead of pointers while encoding, because the buffer may reallocate as
    // it grows. An int4 followed by the text abc gives offsets 0 and 4 and lengths 4 and 3.
    std::vector<std::size_t> offsets(n);
    std::vector<bool> nulls(n);
    bound->lengths.resize(n);
    bound->formats.assign(n, 1);
    for (std::size_t i = 0; i < n; ++i) {
        offsets[i] = bound->buffer.size();
        // Every refusal is the caller's value: it names the parameter.
        const auto refused = [&](std::string reason) {
            auto cause = std::make_shared<const UnrepresentableValue>(
                std::move(reason), i + 1, names != nullptr && i < names->size() ? (*names)[i] : std::string());
            auto text = cause->display();
            return std::unexpected(Error(ClientError(std::move(text), std::move(cause))));
        };
        // The type pointer can be dereferenced because resolve_types returns an error rather than
        // a list with a null entry.
        auto null = encode_value(params[i], *statement.param_types[i], bound->buffer);
        if (!null) {
            const auto* unrepresentable = null.error().unrepresentable_value();
            return refused(unrepresentable != nullptr ? unrepresentable->reason() : null.error().display());
        }
        nulls[i] = *null == IsNull::Yes;
        const std::size_t len = bound->buffer.size() - offsets[i];
        // libpq takes lengths as int, so a value above 2147483647 bytes would wrap in the cast
        // below.
        if (len > static_cast<std::size_t>(std::numeric_limits<int>::max())) return refused("the value is too large");
        bound->lengths[i] = static_cast<int>(len);
    }
    // The buffer has its final size now, so pointers into it stay valid. A null pointer is how
    // libpq is told of NULL; an empty value still gets a real pointer, with length 0, and so
    // remains distinct from it.
    bound->values.resize(n);
    for (std::size_t i = 0; i < n; ++i) bound->values[i] = nulls[i] ? nullptr : bound->buffer.data() + offsets[i];
    // Bound sits behind a unique_ptr so that moving the sender does not move the buffer: a short
    // std::string keeps its characters inside the object, and moving it would leave values
    // pointing at the old place. The name is copied, so the sender does not depend on the
    // Statement staying alive.
    return Connection::Sender([bound = std::move(bound), name = statement.name](pg_conn* c) {
        return PQsendQueryPrepared(c, name.c_str(), static_cast<int>(bound->values.size()), bound->values.data(),
                                   bound->lengths.data(), bound->formats.data(), 1);
    });
}

asio::awaitable<std::expected<ResultPtr, Error>> run_statement(Connection& client, const Statement& statement,
                                                               Params params) {
    // A wrong count or a value that cannot be encoded ends the call here, before anything is sent.
    auto send = bind_statement(statement, params);
    if (!send) co_return std::unexpected(std::move(send.error()));
    auto results = co_await client.exchange(std::move(*send));
    if (!results) co_return std::unexpected(std::move(results.error()));
    if (results->size() != 1) co_return std::unexpected(protocol_error("unexpected results for a statement"));
    co_return std::move(results->front());
}

std::size_t ResultView::rows() const noexcept { return static_cast<std::size_t>(PQntuples(result_)); }
std::size_t ResultView::columns() const noexcept { return static_cast<std::size_t>(PQnfields(result_)); }
std::string_view ResultView::name(std::size_t column) const noexcept {
    // PQfname returns null for a column number out of range, and a string_view cannot be built
    // from a null pointer.
    const char* n = PQfname(result_, static_cast<int>(column));
    return n != nullptr ? std::string_view(n) : std::string_view();
}

std::expected<DecodedValue, Error> ResultView::cell(std::size_t row, std::size_t column,
                                                    const ExtensionOids& types) const {
    const int r = static_cast<int>(row);
    const int c = static_cast<int>(column);
    if (PQgetisnull(result_, r, c)) return DecodedValue();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(PQgetvalue(result_, r, c));
    return decode_value(PQftype(result_, c), WireBytes(bytes, static_cast<std::size_t>(PQgetlength(result_, r, c))),
                        types);
}

std::uint32_t ResultView::type(std::size_t column) const noexcept {
    return PQftype(result_, static_cast<int>(column));
}

// The span is a view into the result and is valid only as long as that is. NULL gives nullopt, an
// empty value a span of length 0.
std::optional<std::span<const std::uint8_t>> ResultView::bytes(std::size_t row, std::size_t column) const noexcept {
    const int r = static_cast<int>(row);
    const int c = static_cast<int>(column);
    // libpq gives NULL a length of 0, so only an empty cell asks which it is.
    const int length = PQgetlength(result_, r, c);
    if (length == 0 && PQgetisnull(result_, r, c)) return std::nullopt;
    return std::span(reinterpret_cast<const std::uint8_t*>(PQgetvalue(result_, r, c)), static_cast<std::size_t>(length));
}

std::expected<DecodedValue, Error> decode_result_column(const pg_result* result, int row, const ExtensionOids& types) {
    // PostgreSQL allows a SELECT with an empty list, which returns rows without columns; column 0
    // would then be out of range for the calls below.
    if (PQnfields(result) < 1) return std::unexpected(Error::message("the statement returned a row without columns"));
    if (PQgetisnull(result, row, 0)) return DecodedValue();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(PQgetvalue(result, row, 0));
    return decode_value(PQftype(result, 0),
                        WireBytes(bytes, static_cast<std::size_t>(PQgetlength(result, row, 0))), types);
}

// Columns are appended in result order without merging equal names: SELECT 1 AS a, 2 AS a gives
// two pairs called a. A NULL column keeps its pair, with a default DecodedValue, while one column
// that fails to decode fails the whole row.
std::expected<DecodedValue, Error> decode_row_named(const pg_result* result, int row, const ExtensionOids& types) {
    value::Object object;
    const int columns = PQnfields(result);
    object.pairs.reserve(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        DecodedValue v;
        if (!PQgetisnull(result, row, c)) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(PQgetvalue(result, row, c));
            auto decoded = decode_value(PQftype(result, c),
                                        WireBytes(bytes, static_cast<std::size_t>(PQgetlength(result, row, c))), types);
            if (!decoded) return std::unexpected(std::move(decoded.error()));
            v = std::move(*decoded);
        }
        object.pairs.emplace_back(PQfname(result, c), std::move(v));
    }
    return DecodedValue(std::move(object));
}

}  // namespace zorva::pgcon
