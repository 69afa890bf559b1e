#include "support/compile.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "core/ir/compiler/compile.hpp"
#include "core/parse/parse.hpp"
#include "core/schema/schema_json.hpp"
#include "core/sql/emit.hpp"

namespace zorva::testing {

std::expected<Compiled, error::VexlError> compile(const schema::SchemaDescriptor& schema, std::string_view text) {
    auto stmt = parse::parse(text);
    if (!stmt) return std::unexpected(error::VexlError::syntax(stmt.error()));
    auto ir = compiler::compile_with_config(*stmt, schema, false);
    if (!ir) return std::unexpected(std::move(ir.error()));
    return Compiled{sql::emit(*ir).sql, std::move(ir->param_names), std::move(ir->warnings)};
}

namespace {

std::optional<std::string> read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string golden_setup(std::string_view folder) {
    const auto root = std::filesystem::path(ZORVA_SOURCE_DIR) / "tests" / "compile";
    std::string sql;
    if (auto name = read_text(root / folder / "fixture")) {
        std::erase_if(*name, [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
        const auto path = root / "fixtures" / (*name + ".sql");
        if (auto shared = read_text(path)) {
            sql = std::move(*shared);
        } else {
            ADD_FAILURE() << "no fixture " << path;
        }
    }
    if (auto own = read_text(root / folder / "setup.sql")) sql += "\n" + *own;
    return sql;
}

schema::SchemaDescriptor golden_schema(std::string_view folder) {
    const auto path = std::filesystem::path(ZORVA_SOURCE_DIR) / "tests" / "compile" / folder / "schema.json";
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    auto schema = schema::from_json(text.str());
    if (!schema) {
        ADD_FAILURE() << path << ": " << schema.error();
        return {};
    }
    return std::move(*schema);
}

}  // namespace zorva::testing
