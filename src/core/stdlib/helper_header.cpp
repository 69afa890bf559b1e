/*
 * Writes the parts of a helper's SQL header that depend on its descriptor. Both functions leave
 * the spelling of types to ZorvaType::pg_type, so its std::logic_error passes through to the
 * caller.
 */
#include "core/stdlib/helper_header.hpp"

#include <fmt/format.h>

#include <stdexcept>

#include "core/schema/qualified_name.hpp"

namespace zorva::stdlib {

std::string pg_params(std::span<const Param> params) {
    std::string out;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const auto& p = params[i];
        if (i > 0) out += ", ";
        if (!p.variadic) {
            out += fmt::format("{} {}", p.name, p.type.pg_type());
            continue;
        }
        // An int64 element gives "int8[]", but a polymorphic one needs PostgreSQL's own
        // pseudo-type anyarray.
        const auto array_type = p.type.is_polymorphic() ? std::string("anyarray") : p.type.pg_type() + "[]";
        // PostgreSQL allows VARIADIC only on the last input parameter, so one followed by a named
        // parameter stays a plain array.
        const bool last = i + 1 == params.size();
        out += fmt::format("{}{} {}", last ? "VARIADIC " : "", p.name, array_type);
    }
    return out;
}

std::string helper_returns(const FnDescriptor& d) {
    if (d.implementation.kind != FnImpl::Kind::Helper) {
        throw std::logic_error(
            fmt::format("{} is not carried out by a helper function", schema::qualified_name(d.namespace_, d.name)));
    }
    // Taken before the set checks, so a set of tuples with an override never reaches the throw
    // below.
    if (const auto& override_text = d.implementation.helper.returns_override) return std::string(*override_text);
    if (d.return_type.kind() == ZorvaType::Kind::Set) {
        if (d.return_type.element().kind() == ZorvaType::Kind::Tuple) {
            throw std::logic_error("TABLE returns must use ZorvaFnDef::returns_override");
        }
        return "SETOF " + d.return_type.element().pg_type();
    }
    return d.return_type.pg_type();
}

}  // namespace zorva::stdlib
