#include "core/sql/unread_parameters.hpp"

#include <cstddef>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "common/sql_lexer.hpp"
#include "common/sql_quote.hpp"
#include "core/sql/with_list.hpp"

namespace zorva::sql {

std::string with_unread_parameters(std::string sql, const ir::IrOutput& output) {
    const std::size_t count = output.param_names.size();
    if (count == 0) return sql;
    // The parameters its $n tokens read, as the server reads the text.
    const std::vector<bool> read = parameters_read(sql, count);
    std::string values;
    for (std::size_t i = 0; i < count; ++i) {
        if (read[i]) continue;
        const auto* type = i < output.param_types.size() && output.param_types[i] ? &*output.param_types[i] : nullptr;
        if (!values.empty()) values += ", ";
        // A parameter the text gives no type is read as text, as the server reads
        // an untyped literal.
        values += fmt::format("${}::{}", i + 1, type != nullptr ? std::string_view(*type) : std::string_view("text"));
    }
    if (values.empty()) return sql;
    std::vector<std::string> steps{qi("_parameters") + " AS (SELECT " + values + ")"};
    if (auto merged = merge_into_existing_with(sql, steps)) return std::move(*merged);
    return "WITH " + steps.front() + "\n" + sql;
}

}  // namespace zorva::sql
