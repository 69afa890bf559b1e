/*
 * Turns the checks declared on properties, types and scalars into named SQL constraints: ALTER
 * TABLE statements for tables, and records or inline clauses for domains. Property and scalar
 * checks go in as written, while a type's expression constraints first pass through the compiler,
 * the one step here that reports an error. Names carry a short hash of the definition, so editing
 * a check changes its name.
 */
#include "core/export/checks.hpp"

#include <fmt/format.h>

#include "common/sql_quote.hpp"
#include "core/export/names.hpp"

namespace zorva::export_ {
namespace {

// Both scalar functions below take the name from here, so that the records and the domain's
// clauses agree on it.
std::string scalar_check_name(std::string_view scalar, std::string_view check) {
    return fmt::format("{}_{}_check", scalar, short_hash({scalar, check}, 8));
}

}  // namespace

std::expected<std::vector<CheckConstraint>, error::VexlError> check_constraints(const schema::SchemaDescriptor& schema,
                                                                                const SchemaCompiler& compiler) {
    std::vector<CheckConstraint> out;
    for (const auto& t : schema.types) {
        if (t.abstract_ || t.junction) continue;
        const std::string table = sql::qn(t.module, t.table);
        const auto add = [&](std::string name, std::string_view check, bool compiled) {
            // The statement is built before `name` is moved into the record.
            std::string ddl = fmt::format("ALTER TABLE {} ADD CONSTRAINT {} CHECK ({});", table, sql::qi(name), check);
            out.push_back({t.module, t.table, std::move(name), std::move(ddl),
                           compiled ? std::optional<std::string>(check) : std::nullopt});
        };
        for (const auto& p : t.properties) {
            for (const auto& check : p.check_constraints) {
                add(fmt::format("{}_{}_{}_check", t.table, p.name, short_hash({t.table, p.name, check}, 8)), check, false);
            }
        }
        std::string type_name;
        for (const auto& c : t.constraints) {
            const auto* expr = std::get_if<schema::TypeConstraint::Expression>(&c.value);
            if (expr == nullptr) continue;
            // Built at the type's first expression constraint and reused for its later ones.
            if (type_name.empty()) type_name = schema::qualified_name(t);
            auto sql = compiler.constraint_expr(expr->expr, type_name, schema);
            if (!sql) {
                return std::unexpected(error::VexlError::schema(
                    fmt::format("error in constraint on '{}': {}", type_name, sql.error().message()), type_name));
            }
            add(fmt::format("{}_{}_check", t.table, short_hash({t.table, expr->expr}, 8)), *sql, true);
        }
    }
    return out;
}

std::vector<ScalarCheck> scalar_check_constraints(const schema::SchemaDescriptor& schema) {
    std::vector<ScalarCheck> out;
    for (const auto& s : schema.scalars) {
        for (const auto& check : s.check_constraints) {
            out.push_back({s.module, s.name, scalar_check_name(s.name, check), check});
        }
    }
    return out;
}

// Each clause starts with its own line feed, so the result can follow other text directly: two
// checks give two lines, an unknown scalar an empty string.
std::string scalar_check_clauses(const schema::SchemaDescriptor& schema, std::string_view module,
                                 std::string_view name) {
    std::string out;
    for (const auto& s : schema.scalars) {
        if (s.module != module || s.name != name) continue;
        for (const auto& check : s.check_constraints) {
            out += fmt::format("\n    CONSTRAINT {} CHECK ({})", sql::qi(scalar_check_name(s.name, check)), check);
        }
    }
    return out;
}

}  // namespace zorva::export_
