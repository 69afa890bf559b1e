#include "core/export/index_body.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "common/sql_quote.hpp"
#include "core/export/names.hpp"

namespace zorva::export_ {

std::expected<IndexBody, error::VexlError> index_body_and_predicate(const schema::TypeDescriptor& type,
                                                                    const std::vector<std::string>& pointers,
                                                                    const std::optional<std::string>& expression,
                                                                    const std::optional<std::string>& unless,
                                                                    const schema::SchemaDescriptor& schema,
                                                                    const SchemaCompiler& compiler) {
    const std::string type_name = schema::qualified_name(type);
    IndexBody out;
    if (expression) {
        auto sql = compiler.constraint_expr(*expression, type_name, schema);
        if (!sql) return std::unexpected(std::move(sql.error()));
        out.body = fmt::format("({})", *sql);
    } else {
        std::string columns;
        for (const auto& pointer : pointers) {
            if (!columns.empty()) columns += ", ";
            const auto is = [&](const auto& p) { return p.name == pointer; };
            if (std::ranges::any_of(type.properties, is)) {
                columns += sql::qi(pointer);
            } else if (std::ranges::any_of(type.links, [&](const auto& l) { return l.name == pointer && !l.through; })) {
                columns += sql::qi(link_column(pointer));
            } else {
                auto sql = compiler.constraint_expr(fmt::format(".{}", pointer), type_name, schema);
                if (!sql) return std::unexpected(std::move(sql.error()));
                columns += fmt::format("({})", *sql);
            }
        }
        out.body = fmt::format("({})", columns);
    }
    if (unless) {
        auto sql = compiler.constraint_expr(*unless, type_name, schema);
        if (!sql) return std::unexpected(std::move(sql.error()));
        out.predicate = fmt::format(" WHERE NOT ({})", *sql);
    }
    return out;
}

}  // namespace zorva::export_
