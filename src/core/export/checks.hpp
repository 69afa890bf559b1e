#pragma once
// CHECK constraints of object types (property checks and expression constraints) and the named
// CHECK clauses of domains. A constraint's name carries a hash of its definition, so a changed
// check gets a new name; names are not shortened.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/vexl_error.hpp"
#include "core/export/schema_compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::export_ {

struct CheckConstraint {
    std::string module;
    std::string table;
    std::string name;  // unquoted
    std::string ddl;   // "ALTER TABLE ... ADD CONSTRAINT ... CHECK (...);", no line feed
    // An expression constraint's compiled SQL, the condition inside CHECK (...): its name hashes
    // the query-language text, so a compiler that writes other SQL for it keeps the name and
    // the diff compares this. None for a property's check, whose name hashes its SQL.
    std::optional<std::string> compiled{};
    friend bool operator==(const CheckConstraint&, const CheckConstraint&) = default;
};

// The checks of every type that is neither abstract nor a junction type, in schema order: each
// property's checks, then the type's expression constraints, compiled. The first expression that
// does not compile fails the whole list ("error in constraint on '{module}::{Name}': {message}").
std::expected<std::vector<CheckConstraint>, error::VexlError> check_constraints(
    const schema::SchemaDescriptor& schema, const SchemaCompiler& compiler = query_compiler());

struct ScalarCheck {
    std::string module;
    std::string scalar;
    std::string name;   // "{scalar}_{8 digits}_check"; the module takes no part
    std::string check;  // the SQL text as declared
    friend bool operator==(const ScalarCheck&, const ScalarCheck&) = default;
};

std::vector<ScalarCheck> scalar_check_constraints(const schema::SchemaDescriptor& schema);

// The CHECK clauses of the domain of one scalar, each "\n    CONSTRAINT {} CHECK ({})"; empty
// when it has none.
std::string scalar_check_clauses(const schema::SchemaDescriptor& schema, std::string_view module,
                                 std::string_view name);

}  // namespace zorva::export_
