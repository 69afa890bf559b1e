#pragma once
// Private to the standard library: the shorthand the catalogue tables are written in,
// and the builders of each namespace and theme. Each builder appends its rows, in
// registry order, to the table it is given.
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "core/stdlib/fn_descriptor.hpp"

namespace zorva::stdlib::catalogue {

// A parameter with its type still spelled out; the table builder parses it.
struct ParamSpec {
    std::string_view name;
    std::string_view type;
    std::optional<ParamDefault> default_{};
    std::optional<std::string_view> keyword{};
    bool variadic = false;
};

// A positional parameter.
inline ParamSpec pos(std::string_view name, std::string_view type) { return {name, type}; }
// A positional parameter that takes all remaining positional arguments; `type` is the
// element type.
inline ParamSpec var(std::string_view name, std::string_view type) { return {name, type, {}, {}, true}; }
// A parameter given only by name.
inline ParamSpec named(std::string_view name, std::string_view type, ParamDefault d,
                       std::optional<std::string_view> keyword = {}) {
    return {name, type, d, keyword, false};
}

inline FnImpl function(std::string_view pg_name) { return {FnImpl::Kind::Function, pg_name, {}}; }
inline FnImpl sql_template(std::string_view sql) { return {FnImpl::Kind::Template, sql, {}}; }
// A template that runs a sub-select of its own.
inline FnImpl select_template(std::string_view sql) { return {FnImpl::Kind::Template, sql, {}, true}; }
inline FnImpl sql_operator(std::string_view op) { return {FnImpl::Kind::Operator, op, {}}; }
inline FnImpl intrinsic(std::string_view name) { return {FnImpl::Kind::TranspilerIntrinsic, name, {}}; }

enum class Strict : bool { No = false, Yes = true };
// A body-defined helper of the internal schema. `body` goes verbatim between the dollar
// quotes of its definition, so it must have static storage (a literal).
inline FnImpl helper(std::string_view name, FnLanguage language, PgVolatility volatility, Strict strict,
                     std::string_view body, std::optional<std::string_view> returns_override = {}) {
    return {FnImpl::Kind::Helper, {},
            ZorvaFnDef{name, body, returns_override, volatility, language, strict == Strict::Yes}};
}

enum class Cast : bool { No = false, Target = true };

// Appends the rows of one namespace to the table.
class Namespace {
public:
    Namespace(std::vector<FnDescriptor>& out, std::string_view name) : out_(out), name_(name) {}

    // Throws std::logic_error for a type that does not parse: a defect of the table.
    void add(std::string_view name, std::initializer_list<ParamSpec> params, std::string_view returns,
             FnImpl implementation, Volatility volatility = Volatility::Immutable, Cast cast = Cast::No);

private:
    std::vector<FnDescriptor>& out_;
    std::string_view name_;
};

// std with enc, in registry order.
void add_std_aggregates(std::vector<FnDescriptor>& out);
void add_std_strings(std::vector<FnDescriptor>& out);
void add_std_numbers(std::vector<FnDescriptor>& out);
void add_std_json(std::vector<FnDescriptor>& out);
void add_std_bytes(std::vector<FnDescriptor>& out);
void add_std_arrays(std::vector<FnDescriptor>& out);
void add_std_datetime(std::vector<FnDescriptor>& out);
void add_std_conversions(std::vector<FnDescriptor>& out);
// The namespaces after std, in registry order.
void add_math(std::vector<FnDescriptor>& out);
void add_cal(std::vector<FnDescriptor>& out);
void add_sys(std::vector<FnDescriptor>& out);
void add_pgvector(std::vector<FnDescriptor>& out);
void add_crypto(std::vector<FnDescriptor>& out);
// postgis, last in the registry: the four runs below, one after the other.
void add_postgis(std::vector<FnDescriptor>& out);
// Consecutive runs of the postgis rows, kept in separate files so that they compile in
// parallel.
void add_postgis_rows1(std::vector<FnDescriptor>& out);
void add_postgis_rows2(std::vector<FnDescriptor>& out);
void add_postgis_rows3(std::vector<FnDescriptor>& out);
void add_postgis_rows4(std::vector<FnDescriptor>& out);

}  // namespace zorva::stdlib::catalogue
