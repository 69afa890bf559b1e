#pragma once
// One built-in function overload of the query language and its parts.
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "core/stdlib/zorva_type.hpp"

namespace zorva::stdlib {

// What a call that leaves out a named parameter gets. The alternatives' order is part of
// the contract (Int, Bool, Str, RequiredNamed, OptionalNamed).
struct DefaultInt {
    std::int64_t value;
    friend bool operator==(const DefaultInt&, const DefaultInt&) = default;
};
struct DefaultBool {
    bool value;
    friend bool operator==(const DefaultBool&, const DefaultBool&) = default;
};
struct DefaultStr {
    std::string_view value;  // may be empty
    friend bool operator==(const DefaultStr&, const DefaultStr&) = default;
};
// No default: the call must give the parameter by name.
struct RequiredNamed {
    friend bool operator==(const RequiredNamed&, const RequiredNamed&) = default;
};
// SQL NULL is passed in the parameter's place.
struct OptionalNamed {
    friend bool operator==(const OptionalNamed&, const OptionalNamed&) = default;
};
using ParamDefault = std::variant<DefaultInt, DefaultBool, DefaultStr, RequiredNamed, OptionalNamed>;

struct Param {
    // Also the SQL parameter name of a body-defined helper.
    std::string_view name;
    // For a variadic parameter, the type of each element.
    ZorvaType type;
    // Absent: positional. Present: named, given only by name.
    std::optional<ParamDefault> default_;
    // The name a call writes when it differs from `name`.
    std::optional<std::string_view> keyword;
    // Takes all remaining positional arguments.
    bool variadic = false;

    bool is_named() const noexcept { return default_.has_value(); }
    // What a call writes for a named parameter.
    std::string_view call_name() const noexcept { return keyword.value_or(name); }
    friend bool operator==(const Param&, const Param&) = default;
};

// The volatility and parallel-safety clauses of a helper's SQL function, fixed together.
enum class PgVolatility : std::uint8_t { Immutable, Stable, Volatile, VolatileParallelUnsafe };
// "IMMUTABLE", "STABLE" or "VOLATILE".
std::string_view volatility_word(PgVolatility v) noexcept;
// "PARALLEL SAFE" or "PARALLEL UNSAFE".
std::string_view parallel_clause(PgVolatility v) noexcept;

enum class FnLanguage : std::uint8_t { Sql, Plpgsql };
// "sql" or "plpgsql".
std::string_view language_text(FnLanguage l) noexcept;

// How the result depends on the database and on time, as the Python view reports it.
enum class Volatility : std::uint8_t { Immutable, Stable, Volatile, Modifying };
// "immutable", "stable", "volatile" or "modifying".
std::string_view volatility_text(Volatility v) noexcept;

// A body-defined helper: an SQL function of the internal schema `_zorva`. Its parameter
// list and result come from the descriptor that holds it.
struct ZorvaFnDef {
    // The function's name in `_zorva`; may differ from the query-language name.
    std::string_view name;
    // The text between the dollar quotes of its definition.
    std::string_view body;
    // RETURNS text that replaces the one derived from the return type.
    std::optional<std::string_view> returns_override;
    PgVolatility pg_volatility = PgVolatility::Immutable;
    FnLanguage language = FnLanguage::Sql;
    bool strict = false;
    friend bool operator==(const ZorvaFnDef&, const ZorvaFnDef&) = default;
};

// How a call of an overload becomes SQL.
struct FnImpl {
    enum class Kind : std::uint8_t {
        Helper,               // _zorva.<helper.name>(args...)
        Function,             // <text>(args...)
        Template,             // <text> with $n replaced by the n-th argument
        Operator,             // ($1 <text> $2)
        TranspilerIntrinsic,  // SQL the compiler writes itself; <text> names it
    };
    Kind kind;
    // The PostgreSQL function name, the template, the operator or the intrinsic's name;
    // empty for Helper.
    std::string_view text;
    // Meaningful for Kind::Helper only.
    ZorvaFnDef helper;
    // Kind::Template: the template runs a sub-select of its own.
    bool selects = false;
    friend bool operator==(const FnImpl&, const FnImpl&) = default;
};

struct FnDescriptor {
    std::string_view namespace_;
    std::string_view name;
    std::vector<Param> params;
    ZorvaType return_type;
    FnImpl implementation;
    Volatility volatility = Volatility::Immutable;
    // A one-argument conversion reported as a cast by the Python view.
    bool cast_target = false;

    // The `variadic` flag of the last positional parameter; false without one. Named
    // parameters after a variadic one do not change the answer.
    bool is_variadic() const noexcept;
    // Some parameter's own type is a set (a set nested in another kind does not count).
    bool is_aggregate() const noexcept;
    // Its SQL gives a row per value of the set it returns (`unnest`, `jsonb_array_elements`, a
    // helper declared SETOF or TABLE), not the one array a check of a whole set hands back.
    bool gives_rows() const noexcept;
};

}  // namespace zorva::stdlib
