#pragma once
// Test-only: Vexl text to SQL through the parser, the compiler and the SQL
// writer, for what golden files cannot hold (error kinds, parameter names,
// warnings, threads). The public compile pipeline is not this.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/vexl_error.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::testing {

struct Compiled {
    std::string sql;
    std::vector<std::string> param_names;
    std::vector<std::string> warnings;
};

// A syntax error comes back as the Syntax kind of VexlError.
std::expected<Compiled, error::VexlError> compile(const schema::SchemaDescriptor& schema, std::string_view text);

// A folder of golden cases holds its schema: its own schema.json, or a `schema`
// file naming one shared by several folders.
bool is_golden_folder(const std::filesystem::path& dir);

// Where the schema of tests/compile/<folder>/ is: its schema.json, or
// tests/compile/fixtures/<name>.schema.json when its `schema` file names <name>.
// Fails the calling test, and is empty, when the folder has both.
std::filesystem::path golden_schema_path(std::string_view folder);

// The schema of a golden folder (see golden_schema_path); fails the calling
// test when it does not load.
schema::SchemaDescriptor golden_schema(std::string_view folder);

// The SQL that sets up a golden folder's database: the shared fixture its
// `fixture` file names (tests/compile/fixtures/<name>.sql), then its own
// setup.sql; either may be absent. Fails the calling test when a named fixture
// is missing.
std::string golden_setup(std::string_view folder);

}  // namespace zorva::testing
