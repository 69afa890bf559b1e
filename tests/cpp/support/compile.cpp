/*
 * Gives tests a short way from query text to SQL and loads the schemas and setup scripts of the
 * golden folders under tests/compile. compile() returns errors as values, whereas the golden
 * loaders record a failure on the running test and still return something. A folder can hold its
 * own files or name shared ones, which are looked up in the fixtures folder.
 */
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
    // Braced initialisers are evaluated from left to right, so the SQL is written from the
    // complete IR before the names and warnings are moved out of it.
    return Compiled{sql::emit(*ir).sql, std::move(ir->param_names), std::move(ir->warnings)};
}

namespace {

const std::filesystem::path& golden_root() {
    static const auto root = std::filesystem::path(ZORVA_SOURCE_DIR) / "tests" / "compile";
    return root;
}

// Gives no value when the file cannot be opened, which keeps a missing file apart from an empty
// one.
std::optional<std::string> read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The name of a shared fixture that a folder's `fixture` or `schema` file gives.
std::optional<std::string> shared_name(std::string_view folder, std::string_view file) {
    auto name = read_text(golden_root() / folder / file);
    // Removes all whitespace, above all the newline that ends the file and would otherwise become
    // part of the path. The cast is needed because isspace is undefined for negative char values.
    if (name) std::erase_if(*name, [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
    return name;
}

}  // namespace

std::string golden_setup(std::string_view folder) {
    std::string sql;
    if (auto name = shared_name(folder, "fixture")) {
        const auto path = golden_root() / "fixtures" / (*name + ".sql");
        if (auto shared = read_text(path)) {
            sql = std::move(*shared);
        } else {
            ADD_FAILURE() << "no fixture " << path;
        }
    }
    // The shared script comes first so that the folder's own can build on it. The newline keeps
    // the two apart when the shared one does not end in one.
    if (auto own = read_text(golden_root() / folder / "setup.sql")) sql += "\n" + *own;
    return sql;
}

bool is_golden_folder(const std::filesystem::path& dir) {
    return std::filesystem::exists(dir / "schema.json") || std::filesystem::exists(dir / "schema");
}

std::filesystem::path golden_schema_path(std::string_view folder) {
    auto own = golden_root() / folder / "schema.json";
    const auto name = shared_name(folder, "schema");
    // The folder's own path is returned without checking that it exists; golden_schema deals with
    // the reading.
    if (!name) return own;
    // Two schemas would leave it to the reader which one the cases mean.
    if (std::filesystem::exists(own)) {
        ADD_FAILURE() << own << " stands beside a schema file naming the shared schema " << *name;
        return {};
    }
    return golden_root() / "fixtures" / (*name + ".schema.json");
}

schema::SchemaDescriptor golden_schema(std::string_view folder) {
    const auto path = golden_schema_path(folder);
    // An unreadable file goes to from_json as empty text, so any error is reported in one place,
    // together with the path.
    auto schema = schema::from_json(read_text(path).value_or(""));
    if (!schema) {
        // ADD_FAILURE lets the function go on and return a value; the fatal macros work only in
        // functions returning void.
        ADD_FAILURE() << path << ": " << schema.error();
        return {};
    }
    return std::move(*schema);
}

}  // namespace zorva::testing
