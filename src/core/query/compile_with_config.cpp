/*
 * Answers a query text from a cache or compiles it and stores the result. A lookup key is made
 * from the text, the flag and the schema's digest; a hit returns the shared record, while a miss
 * parses the text, hands the statement to compile_ast and inserts what comes back. The
 * process-wide entry point differs from compile_cached only in which cache it passes.
 */
#include <memory>
#include <utility>

#include "core/ir/compiler/debug_switches.hpp"
#include "core/parse/parse.hpp"
#include "core/query/compile.hpp"
#include "core/query/query_cache.hpp"

namespace zorva::query {
namespace {

// The full road from text to a shared record, used on a miss and when the cache is passed by. A
// parser failure is wrapped as a syntax error; a compile error goes on unchanged.
std::expected<CompiledQueryRef, error::VexlError> compile_uncached(std::string_view text,
                                                                   const schema::SchemaDescriptor& schema,
                                                                   bool allow_user_specified_id) {
    auto stmt = parse::parse(text);
    if (!stmt) return std::unexpected(error::VexlError::syntax(std::move(stmt.error())));
    auto compiled = compile_ast(*stmt, schema, allow_user_specified_id);
    if (!compiled) return std::unexpected(std::move(compiled.error()));
    return std::make_shared<const CompiledQuery>(std::move(*compiled));
}

}  // namespace

std::expected<CompiledQueryRef, error::VexlError> compile_cached(QueryCache& cache, std::string_view text,
                                                                 const schema::SchemaDescriptor& schema,
                                                                 bool allow_user_specified_id) {
    // A switch that changes what compiles: what compiles under it is neither
    // taken from the cache nor left in it.
    if (compiler::DebugSwitches::from_environment().every_update_accepted) {
        // Leaves before the digest and key are computed, so the cache is not touched at all.
        return compile_uncached(text, schema, allow_user_specified_id);
    }
    const QueryCache::SchemaDigest& digest = schema_digest(schema);
    const std::uint64_t key = cache.key(text, allow_user_specified_id, digest);
    if (auto hit = cache.lookup(key, text, allow_user_specified_id, digest)) return hit;

    auto record = compile_uncached(text, schema, allow_user_specified_id);
    // Only a success is stored: a text that fails is compiled anew on each call, and its error is
    // returned below.
    if (record) cache.insert(key, text, allow_user_specified_id, digest, *record);
    return record;
}

std::expected<CompiledQueryRef, error::VexlError> compile_with_config(std::string_view text,
                                                                      const schema::SchemaDescriptor& schema,
                                                                      bool allow_user_specified_id) {
    return compile_cached(query_cache(), text, schema, allow_user_specified_id);
}

void clear_query_cache() {
    // With no process cache created yet there is nothing to drop, so query_cache() is not called.
    if (query_cache_created()) query_cache().clear();
}

}  // namespace zorva::query
