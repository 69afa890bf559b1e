#include "support/compile.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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
