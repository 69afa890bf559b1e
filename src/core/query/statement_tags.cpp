/*
 * Collects the cache tags of a statement and of each schema function it can reach. The statement's
 * IR is walked first; the functions it calls go on a work list, and each body is compiled, walked
 * for tags and further calls, tested for writes and added to the definitions text. Without calls,
 * the first walk's tags are the whole answer.
 */
#include "core/query/statement_tags.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "common/sql_quote.hpp"
#include "core/ir/compiler/compile.hpp"
#include "core/ir/compiler/schema_index.hpp"
#include "core/ir/ir.hpp"
#include "core/ir/tags.hpp"
#include "core/query/write_test.hpp"
#include "core/schema/descriptors.hpp"
#include "core/sql/fn_body.hpp"

namespace zorva::query {
namespace {

// One function's signature and body SQL, each field ended by 0x1F and the whole by 0x1E.
void append_definition(const schema::FunctionDescriptor& fn, std::string_view body_sql, std::string& out) {
    // The terminator keeps neighbouring fields apart: without it, names `ab` and `c` would read
    // the same as `a` and `bc`.
    const auto field = [&](std::string_view text) {
        out += text;
        out += '\x1f';
    };
    field(fn.module);
    field(fn.name);
    for (const auto& p : fn.params) {
        field(p.name);
        field(p.pg_type);
    }
    field(fn.return_pg_type);
    // These three flags take one character each, so they need no terminator.
    out += fn.return_is_object ? 'o' : '-';
    out += fn.return_is_set ? 's' : '-';
    out += fn.return_is_polymorphic ? 'p' : '-';
    field(fn.volatility);
    field(body_sql);
    out += '\x1e';
}

// The implementors a view of an abstract type unions, looked up by the type a row source holds.
ir::tags::ViewImplementors view_implementors(const schema::SchemaDescriptor& schema) {
    const auto& index = compiler::schema_index(schema);
    // The returned function holds references to the schema and its index, so both must outlive it.
    return [&schema, &index](const ir::IrTable& table,
                             std::string_view type) -> const std::vector<ir::IrPolyImplementor>* {
        const auto at = index.find_qualified(type);
        if (!at) return nullptr;
        const auto& t = schema.types[*at];
        // Null unless the row source really is the abstract type's own view: the type must be
        // materialized, and table and PostgreSQL schema must both match.
        if (!t.abstract_ || !t.materialized || t.table != table.name) return nullptr;
        if (sql::pg_schema(t.module) != sql::pg_schema(table.module)) return nullptr;
        return &index.implementors_of(type);
    };
}

}  // namespace

StatementTags statement_tags(const ir::IrOutput& ir, const schema::SchemaDescriptor& schema) {
    const auto views = view_implementors(schema);
    auto first = ir::tags::walk(ir, views);
    if (first.called.empty()) return {.tags = std::move(first.tags)};

    // The set merges tags from several bodies without duplicates and hands them back in byte
    // order.
    std::set<std::string, std::less<>> tags(first.tags.begin(), first.tags.end());
    std::vector<ir::tags::CalledFunction> pending = std::move(first.called);
    std::vector<ir::tags::CalledFunction> seen;
    bool body_mutates = false;
    std::string definitions;
    while (!pending.empty()) {
        auto called = std::move(pending.back());
        pending.pop_back();
        // Skipping handled functions ends the loop when functions call each other in a circle, and
        // keeps a function called from two places from being defined twice.
        if (std::ranges::find(seen, called) != seen.end()) continue;
        // Every overload of the name: the call's own is not recorded, and one more
        // tag only evicts more often.
        for (const auto& fn : schema.functions) {
            if (fn.module != called.module || fn.name != called.name) continue;
            auto body = compiler::compile_fn_body_with(fn, schema, compiler::functions_needing_globals(schema));
            // A body that fails to compile also leaves no definition, and the remaining overloads
            // are still tried.
            if (!body) continue;
            body_mutates = body_mutates || mutates(*body);
            append_definition(fn, sql::emit_fn_body(*body), definitions);
            auto inner = ir::tags::walk(*body, views);
            tags.insert(inner.tags.begin(), inner.tags.end());
            for (auto& next : inner.called) pending.push_back(std::move(next));
        }
        // Recorded only after the overloads are done because the loop reads `called`; a function
        // that calls itself is pushed again and then skipped above.
        seen.push_back(std::move(called));
    }
    // `body_mutates` speaks for called bodies alone; writes by the statement itself are not
    // reflected in it.
    return {.tags = {tags.begin(), tags.end()}, .body_mutates = body_mutates, .called_definitions = std::move(definitions)};
}

}  // namespace zorva::query
