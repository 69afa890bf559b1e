/*
 * Turns the registry's helper entries into PostgreSQL statements. The export writes the schema
 * first, since what follows is created inside it, then the internal objects, then one function for
 * each helper. Every helper goes through the same statement template in function_ddl.
 */
#include "core/stdlib/ddl.hpp"

#include <fmt/format.h>

#include <stdexcept>

#include "core/schema/qualified_name.hpp"
#include "core/stdlib/helper_header.hpp"
#include "core/stdlib/internal_schema.hpp"
#include "core/stdlib/registry.hpp"

namespace zorva::stdlib {

namespace detail {

std::string function_ddl(std::string_view name, std::string_view params, std::string_view returns,
                         FnLanguage language, PgVolatility volatility, bool strict, std::string_view body) {
    // The body is inserted as it is between $$ marks, so a body must not contain $$ itself, which
    // would end the quoted text early.
    return fmt::format(
        "CREATE OR REPLACE FUNCTION _zorva.{}({})\n\tRETURNS {}\n\tLANGUAGE {} {} {}{}\nAS $$\n{}\n$$;\n", name,
        params, returns, language_text(language), volatility_word(volatility), parallel_clause(volatility),
        strict ? " STRICT" : "", body);
}

}  // namespace detail

std::string helper_function_ddl(const FnDescriptor& d) {
    if (d.implementation.kind != FnImpl::Kind::Helper) {
        throw std::logic_error(
            fmt::format("{} is not carried out by a helper function", schema::qualified_name(d.namespace_, d.name)));
    }
    const ZorvaFnDef& h = d.implementation.helper;
    return detail::function_ddl(h.name, pg_params(d.params), helper_returns(d), h.language, h.pg_volatility, h.strict,
                                h.body);
}

std::string export_stdlib() {
    std::string out = "CREATE SCHEMA IF NOT EXISTS _zorva;\n\n";
    detail::append_internal_schema(out);
    for (const auto& d : registry()) {
        // Entries of other kinds have no body to create, and helper_function_ddl would throw for
        // them.
        if (d.implementation.kind != FnImpl::Kind::Helper) continue;
        out += helper_function_ddl(d);
        out += '\n';
    }
    return out;
}

}  // namespace zorva::stdlib
