#pragma once
// A compiler for the export's tests: it answers from tables of texts written the way the query
// compiler writes them, and fails with "cannot compile '{text}'" for a text it has no entry for.
// It lets the export's own assembly of compiled pieces be checked, on text and on a server,
// without depending on the compiler.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/export/schema_compiler.hpp"

namespace zorva::testing {

class CannedCompiler : public export_::SchemaCompiler {
public:
    std::map<std::string, std::string, std::less<>> expressions;                     // constraint_expr, by text
    std::map<std::string, export_::CompiledFnBody, std::less<>> bodies;              // by "module::name"
    std::map<std::string, std::string, std::less<>> handlers;                        // by handler text
    std::map<std::pair<std::string, int>, std::vector<export_::RewriteValue>> rewrites;  // by (type, event)
    std::map<std::string, std::string, std::less<>> defaults;                        // by default text
    schema::FunctionNameSet needing_globals;
    mutable int calls = 0;

    const schema::FunctionNameSet& functions_needing_globals(const schema::SchemaDescriptor&) const override {
        ++calls;
        return needing_globals;
    }
    std::expected<export_::CompiledFnBody, error::VexlError> fn_body(const schema::FunctionDescriptor& fn,
                                                                     const schema::SchemaDescriptor&,
                                                                     const schema::FunctionNameSet&) const override {
        ++calls;
        const auto it = bodies.find(fn.module + "::" + fn.name);
        if (it == bodies.end()) return fail(fn.body);
        return it->second;
    }
    std::expected<std::string, error::VexlError> trigger_handler(std::string_view handler, std::string_view,
                                                                 std::uint8_t,
                                                                 const schema::SchemaDescriptor&) const override {
        ++calls;
        return lookup(handlers, handler);
    }
    std::expected<std::vector<export_::RewriteValue>, error::VexlError> rewrite_assignments(
        std::string_view type_name, std::uint8_t event, const schema::SchemaDescriptor&) const override {
        ++calls;
        const auto it = rewrites.find({std::string(type_name), event});
        if (it == rewrites.end()) return fail(type_name);
        return it->second;
    }
    std::expected<std::string, error::VexlError> constraint_expr(std::string_view expr, std::string_view,
                                                                 const schema::SchemaDescriptor&) const override {
        ++calls;
        return lookup(expressions, expr);
    }
    std::optional<std::string> scalar_default(std::string_view text, const schema::SchemaDescriptor&) const override {
        ++calls;
        const auto it = defaults.find(text);
        if (it == defaults.end()) return std::nullopt;
        return it->second;
    }

    static std::unexpected<error::VexlError> fail(std::string_view text) {
        return std::unexpected(error::VexlError::type("cannot compile '" + std::string(text) + "'"));
    }

private:
    static std::expected<std::string, error::VexlError> lookup(const std::map<std::string, std::string, std::less<>>& m,
                                                              std::string_view text) {
        const auto it = m.find(text);
        if (it == m.end()) return fail(text);
        return it->second;
    }
};

}  // namespace zorva::testing
