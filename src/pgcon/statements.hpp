#pragma once
// The per-connection statement operations every statement of the system goes
// through: preparing (through the connection's statement cache or afresh),
// binding decoded values in binary for the types the server inferred, running,
// and decoding column 0 of every row or every column by name. Results are
// always asked for in binary.
//
// The caller holds the connection and guarantees that one task uses it at a
// time.
#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pgcon/connection.hpp"
#include "pgcon/error.hpp"
#include "pgcon/type_registry.hpp"
#include "value/decoded_value.hpp"

namespace zorva::pgcon {

using Params = std::span<const value::DecodedValue>;
using Rows = std::vector<value::DecodedValue>;

// The two statements that set the per-query globals read by triggers and
// rewrite functions: for the rest of the transaction, or of the session.
inline constexpr std::string_view kSetGlobalsLocalSql = "SELECT set_config('zorva.globals', $1, true)";
inline constexpr std::string_view kSetGlobalsSessionSql = "SELECT set_config('zorva.globals', $1, false)";

// The statement that explain requests put in front of theirs.
inline constexpr std::string_view kExplainPrefix = "EXPLAIN (ANALYZE, FORMAT JSON, VERBOSE) ";

// More parameters than the protocol can count (65535) are refused before
// anything is sent.
std::expected<void, Error> check_param_count(std::size_t n);

// How many statements a connection keeps prepared for reuse, as asyncpg and
// psycopg bound theirs.
inline constexpr std::size_t kMaxCachedStatements = 256;

// Prepares through the connection's cache: once per connection and SQL text,
// until the caches are cleared or the statement is the least recently used of
// a full cache.
asio::awaitable<std::expected<StatementPtr, Error>> prepare_cached(Connection& client, std::string_view sql);
// Prepares the unnamed statement, kept nowhere.
asio::awaitable<std::expected<StatementPtr, Error>> prepare_fresh(Connection& client, std::string_view sql);

// The statement cached on this connection for `sql`, without asking the
// server: null when it was never prepared here or the caches are out of date
// (then prepare_cached must run, on the runtime).
StatementPtr find_cached(Connection& client, std::string_view sql);

// After binding `sql` failed: when its cached statement has a parameter that
// holds a composite type, forgets it and every cached type description, and
// says so (then prepare and bind again, once). ALTER TYPE … ADD ATTRIBUTE
// and its kin change a composite's fields under the same OID, and the
// encoder would go on refusing a value of the new shape, or sending the old
// one, until the connection closed.
bool forget_composite_layouts(Connection& client, std::string_view sql);

// Encodes the parameters for the statement's parameter types and returns the
// command that executes it with binary results, owning everything it sends.
// A parameter that cannot be encoded fails here, before anything is sent,
// with the refusal (UnrepresentableValue) naming it as $n and, when `names`
// has one for it, by name; too few parameters fail naming those left out.
std::expected<Connection::Sender, Error> bind_statement(const Statement& statement, Params params,
                                                        const std::vector<std::string>* names = nullptr);

// Binds the parameters and runs the statement; the one result it produced.
asio::awaitable<std::expected<ResultPtr, Error>> run_statement(Connection& client, const Statement& statement,
                                                               Params params);

// Read access to the rows of one result, for callers that decode a cell at a
// time as they build something else (a driver on an event loop builds Python
// values straight from the result, with no list of decoded rows between).
class ResultView {
public:
    explicit ResultView(const pg_result* result) noexcept : result_(result) {}
    std::size_t rows() const noexcept;
    std::size_t columns() const noexcept;
    std::string_view name(std::size_t column) const noexcept;
    // The cell decoded through the registry; NULL is Null.
    std::expected<value::DecodedValue, Error> cell(std::size_t row, std::size_t column,
                                                   const ExtensionOids& types) const;
    // The column's type OID, and a cell's bytes as received (binary); none
    // for NULL. For callers that read plain scalars in place (codec.hpp).
    std::uint32_t type(std::size_t column) const noexcept;
    std::optional<std::span<const std::uint8_t>> bytes(std::size_t row, std::size_t column) const noexcept;

private:
    const pg_result* result_;
};

// Column 0 of one row of a result; NULL is Null. A row without columns is an
// error.
std::expected<value::DecodedValue, Error> decode_result_column(const pg_result* result, int row,
                                                               const ExtensionOids& types);
// Every column of one row by name.
std::expected<value::DecodedValue, Error> decode_row_named(const pg_result* result, int row,
                                                           const ExtensionOids& types);

// The number in a command-completion tag: its last word, 0 when that is not a
// number ("INSERT 0 5" is 5, "CREATE TABLE" is 0).
std::uint64_t rows_from_command_tag(std::string_view tag) noexcept;

// Text from bytes that should be UTF-8, with each invalid sequence replaced
// by U+FFFD.
std::string utf8_lossy(std::span<const std::uint8_t> bytes);

}  // namespace zorva::pgcon
