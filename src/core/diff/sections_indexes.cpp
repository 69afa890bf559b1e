// Vector, search and plain indexes. The one place where the diff writes statements that must run
// outside a transaction: in a migration an index on a table that exists already is built
// CONCURRENTLY, so that writers are not locked out while it builds.
#include <algorithm>
#include <span>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "common/name_hash.hpp"
#include "common/sql_quote.hpp"
#include "core/diff/diff_run.hpp"
#include "core/diff/implied_state.hpp"
#include "core/diff/pg_object_name.hpp"
#include "core/diff/sql_tokens.hpp"
#include "core/export/index_names.hpp"

namespace zorva::diff {
namespace {

bool has_column(const DbTable* table, const std::string& name) {
    return table != nullptr &&
           std::ranges::any_of(table->columns, [&](const DbColumn& c) { return c.name == name; });
}

// Records the hidden column and the index over it of each index of `list` that has a column here
// (`column_of`); `index_of` writes both statements.
template <class Index, class Column, class Name, class Statement>
void hidden_indexes(DiffRun& run, const schema::TypeDescriptor& t, const std::vector<Index>& list, Column column_of,
                    Name name_of, Statement index_of) {
    const bool created = run.created_tables.contains(NameKey{t.module, t.table});
    const bool concurrent = !created && run.migration;
    const DbTable* table = run.current_table(t.module, t.table);
    for (const auto& index : list) {
        auto column = column_of(index);
        if (!column) continue;
        // An existing column stands for its index, unless a build of it was left invalid (and
        // is dropped first).
        const bool invalid = table != nullptr && std::ranges::find(table->invalid_indexes, name_of(index)) !=
                                                     table->invalid_indexes.end();
        if (has_column(table, *column) && !invalid) continue;
        std::vector<DiffOp> ops;
        auto [add, create] = index_of(index, *column, concurrent ? "CONCURRENTLY " : "");
        ops.push_back(DiffOp{std::move(add)});
        ops.push_back(DiffOp{std::move(create), concurrent});
        run.steps.extend_with_input(OpKey::Table{t.module, t.table}, created ? Verb::Create : Verb::Alter,
                                    DiffRun::type_description(t), std::move(ops), {});
    }
}

std::vector<std::string> quoted(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    out.reserve(names.size());
    for (const auto& n : names) out.push_back(sql::qi(n));
    return out;
}

}  // namespace

void diff_invalid_indexes(DiffRun& run) {
    // What a failed or cancelled concurrent build left may hold back writes (a unique one checks
    // the rows written since it began) whether or not the schema still wants that index: it goes
    // before any index is built, and one the schema wants is built anew by the sections below.
    for (const auto& table : run.current.tables) {
        if (table.invalid_indexes.empty() || !run.expects_table(table.schema, table.name)) continue;
        std::vector<DiffOp> ops;
        for (const auto& name : table.invalid_indexes) {
            ops.push_back(
                DiffOp{fmt::format("DROP INDEX IF EXISTS {}.{};", sql::pg_schema(table.schema), sql::qi(name))});
        }
        StepPlace place = run.owner_of(table.schema, table.name);
        run.steps.extend_with_input(std::move(place.key), place.verb, std::move(place.description), std::move(ops), {});
    }
}

void diff_vector_indexes(DiffRun& run) {
    for (const std::size_t i : run.type_order) {
        const auto& t = run.schema.types[i];
        if (t.abstract_) continue;
        const std::string table = sql::qn(t.module, t.table);
        hidden_indexes(
            run, t, t.vector_indexes, [](const schema::VectorIndexDescriptor& v) { return std::optional(v.column_name()); },
            [&](const schema::VectorIndexDescriptor& v) { return indexes::vector_index_name(t.table, v); },
            [&](const schema::VectorIndexDescriptor& v, const std::string& column, std::string_view concurrently) {
                return std::pair{
                    fmt::format("ALTER TABLE {} ADD COLUMN IF NOT EXISTS {} vector({});", table, sql::qi(column), v.dimensions),
                    fmt::format("CREATE INDEX {}IF NOT EXISTS {} ON {} USING hnsw ({} {});", concurrently,
                                sql::qi(indexes::vector_index_name(t.table, v)), table, sql::qi(column),
                                indexes::vector_opclass(v.metric))};
            });
    }
}

void diff_search_indexes(DiffRun& run) {
    for (const std::size_t i : run.type_order) {
        const auto& t = run.schema.types[i];
        if (t.abstract_) continue;
        const std::string table = sql::qn(t.module, t.table);
        hidden_indexes(
            run, t, t.search_indexes,
            [](const schema::SearchIndexDescriptor& s) {
                // Outside engines keep their indexes outside the database.
                return s.backend == schema::SearchBackend::Postgres ? std::optional(s.column_name()) : std::nullopt;
            },
            [&](const schema::SearchIndexDescriptor& s) { return indexes::search_index_name(t.table, s); },
            [&](const schema::SearchIndexDescriptor& s, const std::string& column, std::string_view concurrently) {
                return std::pair{fmt::format("ALTER TABLE {} ADD COLUMN IF NOT EXISTS {} tsvector GENERATED ALWAYS AS "
                                             "({}) STORED;",
                                             table, sql::qi(column), indexes::tsvector_expr(s)),
                                 fmt::format("CREATE INDEX {}IF NOT EXISTS {} ON {} USING gin ({});", concurrently,
                                             sql::qi(indexes::search_index_name(t.table, s)), table, sql::qi(column))};
            });
    }
}

namespace {

// Whether an index read from a database is the one the export writes under its name: "CREATE
// UNIQUE INDEX ON {table} ({columns})", nothing more (no expression, operator class, order,
// collation, INCLUDE, NULLS NOT DISTINCT or predicate). A user's own index of that name is not.
bool as_the_export_writes(const DbIndex& index, const std::string& definition) {
    const auto tokens = sql_tokens(definition);
    if (!tokens) return false;
    SqlCursor c(*tokens);
    if (!c.word("create") || !c.word("unique") || !c.word("index")) return false;
    const SqlToken* name = c.name();
    if (name == nullptr || name->text != index.name || !c.word("on")) return false;
    c.word("only");
    if (!c.qualified_name() || !c.word("using") || !c.word("btree") || !c.symbol("(")) return false;
    std::vector<std::string> columns;
    do {
        const SqlToken* column = c.name();
        if (column == nullptr) return false;
        columns.push_back(column->text);
    } while (c.symbol(","));
    return c.symbol(")") && c.done() && columns == index.columns;
}

enum class Stale { No, Ours, Foreign };

// Whether `index` is one the export leaves for PostgreSQL to name, the unique index of an
// exclusive pointer or constraint, that `expected` (the table the schema implies) no longer
// holds, and whether this module made it: one a state records was made so (the schema of then
// implied it), one read from a database only when it is exactly as the export writes it. Those
// the schema declares by name (plain and hidden indexes) are the amendments' to drop; a key of a
// junction table ("…_target_key") goes with its table.
Stale stale_exclusive_index(const DbIndex& index, const DbTable& expected) {
    if (!index.is_unique || index.columns.empty() || index.key) return Stale::No;
    if (index.name != pg_index_name(expected.name, index.columns)) return Stale::No;
    const bool wanted = std::ranges::any_of(expected.indexes, [&](const DbIndex& e) {
        return !e.key && e.is_unique && e.columns == index.columns && e.predicate.has_value() == index.predicate.has_value();
    });
    if (wanted) return Stale::No;
    if (!index.definition) return Stale::Ours;
    return as_the_export_writes(index, *index.definition) ? Stale::Ours : Stale::Foreign;
}

// A catalogue text on one comment line: a line break in it would end the comment early.
std::string on_one_line(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    return out;
}

}  // namespace

void diff_plain_indexes(DiffRun& run) {
    const DbState expected = schema_to_db_state(run.schema, run.compiler);
    for (const auto& table : expected.tables) {
        const DbTable* current = run.current_table(table.schema, table.name);
        const bool concurrent = run.migration && current != nullptr;
        const std::string qualified = sql::qn(table.schema, table.name);
        // An exclusive pointer or constraint dropped or changed leaves its unique index behind,
        // refusing rows the schema now allows: it goes, before an index of its name is built.
        // One this module did not make is left, and the step says why.
        for (const auto& index : current != nullptr ? std::span(current->indexes) : std::span<const DbIndex>{}) {
            const Stale stale = stale_exclusive_index(index, table);
            if (stale == Stale::No) continue;
            const std::string qualified_index = fmt::format("{}.{}", sql::pg_schema(table.schema), sql::qi(index.name));
            std::string sql;
            if (stale == Stale::Ours) {
                sql = fmt::format("DROP INDEX IF EXISTS {};", qualified_index);
            } else {
                const bool name_wanted = std::ranges::any_of(table.indexes, [&](const DbIndex& e) {
                    return sql::capped_index_name(e.name) == index.name;
                });
                sql = on_one_line(fmt::format(
                    "-- {} is left: a unique index the schema does not declare, not as this module writes it ({}){}",
                    qualified_index, index.definition.value_or(""),
                    name_wanted ? "; the index the schema declares under its name is not built while it stays" : ""));
            }
            run.steps.push(OpKey::Table{table.schema, table.name}, Verb::Alter,
                           fmt::format("object type '{}::{}'", table.schema, table.name), DiffOp{std::move(sql)});
        }

        for (const auto& index : table.indexes) {
            if (index.columns.empty() && !index.key) continue;  // vector and search indexes, done above
            if (current != nullptr) {
                const bool present = std::ranges::any_of(current->indexes, [&](const DbIndex& c) {
                    // A key text is the schema's own and is matched by name; a column index by
                    // what it covers, whatever the database named it.
                    if (index.key) return c.name == index.name;
                    return c.columns == index.columns && c.is_unique == index.is_unique &&
                           c.predicate.has_value() == index.predicate.has_value();
                });
                if (present) continue;
            }
            std::string body = index.key ? *index.key : fmt::format("({})", fmt::join(quoted(index.columns), ", "));
            run.steps.push(OpKey::Table{table.schema, table.name}, current != nullptr ? Verb::Alter : Verb::Create,
                           fmt::format("object type '{}::{}'", table.schema, table.name),
                           DiffOp{fmt::format("CREATE {}INDEX {}IF NOT EXISTS {} ON {} {}{};", index.is_unique ? "UNIQUE " : "",
                                              concurrent ? "CONCURRENTLY " : "", sql::qi(sql::capped_index_name(index.name)),
                                              qualified, body, index.predicate.value_or("")),
                                  concurrent});
        }
    }
}

}  // namespace zorva::diff
