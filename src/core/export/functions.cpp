/*
 * Turns function descriptors into CREATE OR REPLACE FUNCTION statements in LANGUAGE SQL. The
 * compiler supplies the body and reports whether it writes data and whether it reads globals; from
 * that, one routine shapes the body, the parameter list and the RETURNS clause so that they fit
 * together. The public functions all go through this routine, for a single function or for a list
 * filtered by what is returned, and stop at the first error.
 */
#include "core/export/functions.hpp"

#include <fmt/format.h>

#include "common/sql_quote.hpp"
#include "core/export/names.hpp"
#include "core/schema/qualified_name.hpp"
#include "core/schema/tuple_type.hpp"

namespace zorva::export_ {
namespace {

using schema::FunctionDescriptor;
using schema::TypeDescriptor;

// The type an object-returning function returns: the first whose "module::Name" is its
// `return_pg_type`.
const TypeDescriptor* returned_type(const FunctionDescriptor& fn, const schema::SchemaDescriptor& schema) {
    for (const auto& t : schema.types) {
        if (schema::is_qualified_name(fn.return_pg_type, t.module, t.name)) return &t;
    }
    return nullptr;
}

// The returned type's columns: as selected from the body, or as declared in RETURNS TABLE.
std::string returned_columns(const FunctionDescriptor& fn, const TypeDescriptor& type, bool declared) {
    std::string out;
    const auto add = [&](std::string_view column) {
        if (!out.empty()) out += ", ";
        out += column;
    };
    if (fn.return_is_polymorphic) add(declared ? "__type__ text" : "\"__type__\"");
    for (const auto& p : type.properties) {
        if (!declared) {
            add(sql::qi(p.name));
            continue;
        }
        // A property of tuple type is declared with its composite type; for the others the lookup
        // gives nothing and the property's own type is used.
        const auto composite = schema::tuple_type::property_column_type(p, type.module);
        add(fmt::format("{} {}", sql::qi(p.name), composite ? *composite : p.pg_type));
    }
    for (const auto& l : type.links) {
        if (l.through) continue;
        add(declared ? sql::qi(link_column(l.name)) + " uuid" : sql::qi(link_column(l.name)));
    }
    return out;
}

// Any other text, the empty one included, gives VOLATILE, which is also PostgreSQL's default and
// the setting under which the planner assumes the least.
std::string_view volatility_word(std::string_view volatility) {
    if (volatility == "stable") return "STABLE";
    if (volatility == "immutable") return "IMMUTABLE";
    return "VOLATILE";
}

std::expected<FunctionDdl, error::VexlError> function_ddl(const FunctionDescriptor& fn,
                                                          const schema::SchemaDescriptor& schema,
                                                          const SchemaCompiler& compiler) {
    const schema::FunctionNameSet& needing_globals = compiler.functions_needing_globals(schema);
    auto compiled = compiler.fn_body(fn, schema, needing_globals);
    // The compiler's message is wrapped with the function's qualified name, which also becomes the
    // error's subject, so that a failure in a long schema can be traced to its function.
    if (!compiled) {
        const std::string subject = schema::qualified_name(fn);
        return std::unexpected(error::VexlError::schema(
            fmt::format("error in function '{}' body: {}", subject, compiled.error().message()), subject));
    }

    // Null both for a function that returns no object and for one whose type is not found in the
    // schema; the RETURNS clause below tells the two apart.
    const TypeDescriptor* type = fn.return_is_object ? returned_type(fn, schema) : nullptr;
    std::string body = std::move(compiled->sql);
    // The outer SELECT picks the declared columns by name and puts them in the declared order. A
    // body that writes is left as it is, because PostgreSQL does not allow a data-modifying
    // statement inside a subquery in FROM; such a body has to deliver the right columns itself.
    if (type != nullptr && !compiled->writes) {
        body = fmt::format("SELECT {} FROM (\n    {}\n    ) AS \"_returned\"", returned_columns(fn, *type, false), body);
    }

    std::string params;
    std::string types;
    // Fills both lists in step: parameters a of type int and b of type text give `"a" int, "b"
    // text` in `params` and `int, text` in `types`. PostgreSQL identifies a function by its name
    // and argument types, so the second list tells overloads apart.
    const auto param = [&](std::string_view name, std::string_view pg_type) {
        if (!params.empty()) {
            params += ", ";
            types += ", ";
        }
        params += fmt::format("{} {}", sql::qi(name), pg_type);
        types += pg_type;
    };
    // The globals parameter goes first, so every caller of such a function must pass it ahead of
    // the declared arguments. A body that starts or stops reading globals changes the signature,
    // and CREATE OR REPLACE then makes a second function instead of replacing the first.
    if (compiled->reads_globals) param("__zorva_json_globals__", "jsonb");
    for (const auto& p : fn.params) param(p.name, p.pg_type);

    std::string returns;
    // TABLE already stands for a set of rows, so return_is_set matters only for functions that
    // return no object. An object function whose type was not found falls back to a type name and
    // an id.
    if (type != nullptr) {
        returns = fmt::format("TABLE({})", returned_columns(fn, *type, true));
    } else if (fn.return_is_object) {
        returns = "TABLE(__type__ text, id uuid)";
    } else if (fn.return_is_set) {
        returns = "SETOF " + fn.return_pg_type;
    } else {
        returns = fn.return_pg_type;
    }

    return FunctionDdl{fn.module, fn.name,
                       fmt::format("CREATE OR REPLACE FUNCTION {}({})\nRETURNS {}\nLANGUAGE SQL {}\nAS {};\n",
                                   sql::qn(fn.module, fn.name), params, returns, volatility_word(fn.volatility),
                                   sql::dollar_quote(fmt::format("\n    {}\n", body))),
                       std::move(types)};
}

enum class Which { All, Scalar, Object };

// Keeps the schema's order. An error discards the statements already built, so a caller gets the
// full list or none.
std::expected<std::vector<FunctionDdl>, error::VexlError> ddl_with_names(const schema::SchemaDescriptor& schema,
                                                                          const SchemaCompiler& compiler,
                                                                          Which which) {
    std::vector<FunctionDdl> out;
    for (const auto& fn : schema.functions) {
        if (which == Which::Scalar && fn.return_is_object) continue;
        if (which == Which::Object && !fn.return_is_object) continue;
        auto ddl = function_ddl(fn, schema, compiler);
        if (!ddl) return std::unexpected(std::move(ddl.error()));
        out.push_back(std::move(*ddl));
    }
    return out;
}

}  // namespace

// Returns the statement text alone, for a caller that writes scripts and has no use for the name
// and argument types.
std::expected<std::string, error::VexlError> emit_one_function(const FunctionDescriptor& fn,
                                                               const schema::SchemaDescriptor& schema,
                                                               const SchemaCompiler& compiler) {
    auto ddl = function_ddl(fn, schema, compiler);
    if (!ddl) return std::unexpected(std::move(ddl.error()));
    return std::move(ddl->ddl);
}

std::expected<std::vector<FunctionDdl>, error::VexlError> function_ddl_with_names(const schema::SchemaDescriptor& schema,
                                                                                  const SchemaCompiler& compiler) {
    return ddl_with_names(schema, compiler, Which::All);
}

std::expected<std::vector<FunctionDdl>, error::VexlError> scalar_function_ddl_with_names(
    const schema::SchemaDescriptor& schema, const SchemaCompiler& compiler) {
    return ddl_with_names(schema, compiler, Which::Scalar);
}

std::expected<std::vector<FunctionDdl>, error::VexlError> object_function_ddl_with_names(
    const schema::SchemaDescriptor& schema, const SchemaCompiler& compiler) {
    return ddl_with_names(schema, compiler, Which::Object);
}

}  // namespace zorva::export_
