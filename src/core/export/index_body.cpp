/*
 * Builds the two variable parts of a CREATE INDEX statement, the parenthesized key list and the
 * optional WHERE clause, for an index on a type's table or on junction tables. Both public
 * functions hand the work to one template and differ in the callback that turns a pointer into
 * column text. The compiler resolves expressions and predicates against the qualified type name.
 * The first error ends the build, so a caller gets either a complete IndexBody or none.
 */
#include "core/export/index_body.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "common/sql_quote.hpp"
#include "core/export/names.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::export_ {
namespace {

using Failure = std::unexpected<error::VexlError>;

// The body and predicate of an index of the type `type_name`: `expression` compiled when it is
// given, otherwise one column per pointer from `column_of` (an expected column text).
template <class ColumnOf>
std::expected<IndexBody, error::VexlError> body_and_predicate(std::string_view type_name,
                                                              const std::vector<std::string>& pointers,
                                                              const std::optional<std::string>& expression,
                                                              const std::optional<std::string>& unless,
                                                              const schema::SchemaDescriptor& schema,
                                                              const SchemaCompiler& compiler, ColumnOf column_of) {
    IndexBody out;
    // An expression takes the place of the pointers: column_of is not called then, so their names
    // are not checked either.
    if (expression) {
        auto sql = compiler.constraint_expr(*expression, type_name, schema);
        if (!sql) return Failure(std::move(sql.error()));
        out.body = fmt::format("({})", *sql);
    } else {
        std::string columns;
        // Key order is pointer order, which matters to a multi-column index. Pointers `name` and
        // `owner`, the second a single link, give (name, owner_id), quoting aside.
        for (const auto& pointer : pointers) {
            auto column = column_of(pointer);
            if (!column) return Failure(std::move(column.error()));
            if (!columns.empty()) columns += ", ";
            columns += *column;
        }
        out.body = fmt::format("({})", columns);
    }
    if (unless) {
        auto sql = compiler.constraint_expr(*unless, type_name, schema);
        if (!sql) return Failure(std::move(sql.error()));
        // A row where the `unless` condition is null stays out of the index too, since NOT null is
        // not true. The leading space lets the text follow the body directly.
        out.predicate = fmt::format(" WHERE NOT ({})", *sql);
    }
    return out;
}

}  // namespace

std::expected<IndexBody, error::VexlError> index_body_and_predicate(const schema::TypeDescriptor& type,
                                                                    const std::vector<std::string>& pointers,
                                                                    const std::optional<std::string>& expression,
                                                                    const std::optional<std::string>& unless,
                                                                    const schema::SchemaDescriptor& schema,
                                                                    const SchemaCompiler& compiler) {
    const std::string type_name = schema::qualified_name(type);
    return body_and_predicate(
        type_name, pointers, expression, unless, schema, compiler,
        [&](const std::string& pointer) -> std::expected<std::string, error::VexlError> {
            const auto is = [&](const auto& p) { return p.name == pointer; };
            if (std::ranges::any_of(type.properties, is)) return sql::qi(pointer);
            // A single link through a junction type has no id column in this table, so it must not
            // match here.
            if (std::ranges::any_of(type.links, [&](const auto& l) { return l.name == pointer && !l.through; })) {
                return sql::qi(link_column(pointer));
            }
            // Any other pointer is compiled as a path: `total` becomes `.total`. The result is an
            // expression, and PostgreSQL wants an expression among index keys in its own
            // parentheses.
            auto sql = compiler.constraint_expr(fmt::format(".{}", pointer), type_name, schema);
            if (!sql) return Failure(std::move(sql.error()));
            return fmt::format("({})", *sql);
        });
}

std::expected<IndexBody, error::VexlError> junction_index_body(const schema::TypeDescriptor& junction_type,
                                                               const schema::IndexDescriptor& index,
                                                               const schema::SchemaDescriptor& schema,
                                                               const SchemaCompiler& compiler) {
    const std::string type_name = schema::qualified_name(junction_type);
    return body_and_predicate(
        type_name, index.pointers, index.expression, index.unless, schema, compiler,
        [&](const std::string& pointer) -> std::expected<std::string, error::VexlError> {
            // `source` and `target` are accepted without a look at the type's properties, and `id`
            // is refused even when the type declares it. There is no fallback to the compiler as
            // for a type's own table.
            const bool column = pointer == "source" || pointer == "target" ||
                                (pointer != "id" && std::ranges::any_of(junction_type.properties, [&](const auto& p) {
                                     return p.name == pointer;
                                 }));
            if (column) return sql::qi(pointer);
            return Failure(error::VexlError::schema(
                fmt::format("index on '{}' names '{}', which is no column of its junction tables (source, target "
                            "and the type's properties other than id)",
                            type_name, pointer),
                type_name));
        });
}

}  // namespace zorva::export_
