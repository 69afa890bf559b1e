/*
 * Parses the textual type spellings of a catalogue row and appends the finished descriptor to the
 * output list, throwing a logic_error that names the row when a spelling does not parse.
 */
#include <fmt/format.h>

#include <stdexcept>

#include "core/stdlib/catalogue/catalogue.hpp"

namespace zorva::stdlib::catalogue {
namespace {

ZorvaType parse_or_throw(std::string_view spelling, std::string_view ns, std::string_view name) {
    auto t = parse_type(spelling);
    if (!t) throw std::logic_error(fmt::format("catalogue row {}::{}: {}", ns, name, t.error()));
    return std::move(*t);
}

}  // namespace

void Namespace::add(std::string_view name, std::initializer_list<ParamSpec> params, std::string_view returns,
                    FnImpl implementation, Volatility volatility, Cast cast) {
    std::vector<Param> built;
    built.reserve(params.size());
    for (const auto& p : params) {
        built.push_back(Param{p.name, parse_or_throw(p.type, name_, name), p.default_, p.keyword, p.variadic});
    }
    // The return type is parsed before the push runs, so a bad spelling throws without leaving a
    // partial row in out_.
    out_.push_back(FnDescriptor{name_, name, std::move(built), parse_or_throw(returns, name_, name), implementation,
                                volatility, cast == Cast::Target});
}

}  // namespace zorva::stdlib::catalogue
