#pragma once
// What the DDL export needs of the query compiler: the SQL of the query-language texts a schema
// holds (function bodies, trigger handlers, rewrites, expression constraints, index expressions
// and conditions, column defaults). The generators reach the compiler only through this
// interface, so that the export of a schema without such texts never touches it and a test can
// put compiled texts of its own in its place.
//
// A compile error of the user's text is a VexlError; each generator says what it makes of one.
// Anything else a compiler throws (an internal error) ends the whole export.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error/vexl_error.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::export_ {

// A schema function's compiled body.
struct CompiledFnBody {
    std::string sql;             // the body as one SQL statement, WITH list included
    bool writes = false;         // the statement is an insert, update or delete
    bool reads_globals = false;  // the function takes the globals JSON as its first argument
};

// A table holding links of a type that a rewrite's value reads: a write of it changes the value
// of the owner its `owner_column` names.
struct LinkRowsRead {
    std::string module;
    std::string table;  // unquoted: a junction "{table}.{link}", or a through type's own table
    std::string owner_column;
    friend bool operator==(const LinkRowsRead&, const LinkRowsRead&) = default;
};

// One assignment of a type's rewrite rule for one event.
struct RewriteValue {
    std::string column;  // the assigned column, unquoted
    std::string sql;     // the value
    bool after = false;  // applied by an update after the row is written, not by the before trigger
    std::vector<LinkRowsRead> links_read{};  // the tables of the type's own links it reads, in the type's order
};

class SchemaCompiler {
public:
    virtual ~SchemaCompiler() = default;

    // "module::name" of the functions whose bodies read globals, computed once per schema.
    virtual const schema::FunctionNameSet& functions_needing_globals(const schema::SchemaDescriptor& schema) const = 0;

    virtual std::expected<CompiledFnBody, error::VexlError> fn_body(const schema::FunctionDescriptor& function,
                                                                    const schema::SchemaDescriptor& schema,
                                                                    const schema::FunctionNameSet& needing_globals) const = 0;

    // The SQL of a trigger handler on the type `type_name` (module::Name) for the events of `on`.
    virtual std::expected<std::string, error::VexlError> trigger_handler(std::string_view handler,
                                                                         std::string_view type_name, std::uint8_t on,
                                                                         const schema::SchemaDescriptor& schema) const = 0;

    // The assignments of the type's rewrites for one event (1 insert, 2 update), in order.
    virtual std::expected<std::vector<RewriteValue>, error::VexlError> rewrite_assignments(
        std::string_view type_name, std::uint8_t event, const schema::SchemaDescriptor& schema) const = 0;

    // The SQL of a condition or expression evaluated on a row of the type `type_name`.
    virtual std::expected<std::string, error::VexlError> constraint_expr(std::string_view expr,
                                                                         std::string_view type_name,
                                                                         const schema::SchemaDescriptor& schema) const = 0;

    // The SQL of a property's query-language default as a column DEFAULT; nothing when it does
    // not compile to one.
    virtual std::optional<std::string> scalar_default(std::string_view default_text,
                                                      const schema::SchemaDescriptor& schema) const = 0;
};

// The query compiler, the one every export and diff uses outside tests.
const SchemaCompiler& query_compiler();

}  // namespace zorva::export_
