/*
 * Works out which argument and result types an operator or function call resolves to, and which
 * one type a group of values shares, from tables of type names. A lookup by name yields
 * candidates, and one selection routine narrows them by argument count, exact match, castability
 * and preference until one is left. Two markers run through it: an empty string is a type not
 * known here and ends the attempt, while kUnknownType is a literal not typed yet and fits
 * anywhere. Names must come without modifiers, as base_type leaves them, because the tables are
 * matched by whole name. Where no answer results, the calling analysis loosens its comparison
 * instead of adding casts.
 */
#include "core/diff/expression_types.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>

namespace zorva::diff {
namespace expression_types_detail {

constexpr std::string_view kSmallint = "smallint";
constexpr std::string_view kInteger = "integer";
constexpr std::string_view kBigint = "bigint";
constexpr std::string_view kNumeric = "numeric";
constexpr std::string_view kReal = "real";
constexpr std::string_view kDouble = "double precision";
constexpr std::string_view kText = "text";
constexpr std::string_view kBoolean = "boolean";

// Ordered from narrowest to widest; wider() takes the position in this array as the rank, so
// reordering it would change the result types.
constexpr std::array kIntegers{kSmallint, kInteger, kBigint};
constexpr std::array kNumbers{kSmallint, kInteger, kBigint, kNumeric, kReal, kDouble};

// The type categories of the catalogue (typcategory), each with its preferred type.
enum class Category : unsigned char { Number, String, Boolean, DateTime, Timespan, Array, Other };

// Expects a name without modifiers: numeric would be a Number, but numeric(10,2) matches nothing
// here and falls through to Other.
Category category(std::string_view t) {
    if (std::ranges::find(kNumbers, t) != kNumbers.end()) return Category::Number;
    if (t == kText || t == "character varying" || t == "character" || t == "name") return Category::String;
    if (t == kBoolean) return Category::Boolean;
    if (t == "date" || t.starts_with("timestamp ") || t.starts_with("time ")) return Category::DateTime;
    if (t == "interval") return Category::Timespan;
    if (t.ends_with("[]")) return Category::Array;
    return Category::Other;
}

// Breaks ties in select and, in common_type, keeps a type already chosen from being replaced by a
// later one.
bool preferred(std::string_view t) {
    return t == kDouble || t == kText || t == kBoolean || t == "timestamp with time zone" || t == "interval";
}

// One direct step. The lookup does not chain entries, so a cast that goes through a third type
// needs its own row, as smallint to bigint has beside smallint to integer.
struct Cast {
    std::string_view from;
    std::string_view to;
};

// The implicit casts (castcontext 'i') between the types known here.
constexpr Cast kImplicit[] = {
    {kSmallint, kInteger},
    {kSmallint, kBigint},
    {kSmallint, kReal},
    {kSmallint, kDouble},
    {kSmallint, kNumeric},
    {kInteger, kBigint},
    {kInteger, kReal},
    {kInteger, kDouble},
    {kInteger, kNumeric},
    {kBigint, kReal},
    {kBigint, kDouble},
    {kBigint, kNumeric},
    {kNumeric, kReal},
    {kNumeric, kDouble},
    {kReal, kDouble},
    {kText, "character varying"},
    {kText, "character"},
    {kText, "name"},
    {"character varying", kText},
    {"character varying", "character"},
    {"character varying", "name"},
    {"character", kText},
    {"character", "character varying"},
    {"character", "name"},
    {"name", kText},
    {"date", "timestamp without time zone"},
    {"date", "timestamp with time zone"},
    {"timestamp without time zone", "timestamp with time zone"},
    {"time without time zone", "time with time zone"},
    {"time without time zone", "interval"},
};

// The views point at constants and string literals, which live as long as the program; a view of a
// temporary string must not be stored here, since the tables are static.
struct Candidate {
    std::vector<std::string_view> arguments;
    std::string_view result;
};

using Candidates = std::map<std::string, std::vector<Candidate>, std::less<>>;

// Both arguments must come from kIntegers, as the search has no rank for other names. For smallint
// and bigint the ranks are 0 and 2, which gives bigint.
std::string_view wider(std::string_view a, std::string_view b) {
    const auto rank = [](std::string_view t) { return std::ranges::find(kIntegers, t) - kIntegers.begin(); };
    return rank(a) >= rank(b) ? a : b;
}

// The pairs of number types an arithmetic or comparison operator takes: every pair of integer
// types, every pair of float types, numeric with numeric.
template <class Result>
void number_pairs(std::vector<Candidate>& into, Result result) {
    // Mixed integer pairs are candidates of their own, so integer + bigint matches exactly and
    // neither side gets a cast. Numeric has no mixed pair: for integer + numeric the selection
    // settles on numeric with numeric, and the integer is cast.
    for (const auto a : kIntegers) {
        for (const auto b : kIntegers) into.push_back({{a, b}, result(wider(a, b))});
    }
    into.push_back({{kReal, kReal}, result(kReal)});
    into.push_back({{kDouble, kDouble}, result(kDouble)});
    into.push_back({{kReal, kDouble}, result(kDouble)});
    into.push_back({{kDouble, kReal}, result(kDouble)});
    into.push_back({{kNumeric, kNumeric}, result(kNumeric)});
}

// Types whose comparison operators take that type on both sides, and nothing else known here.
constexpr std::string_view kComparable[] = {kText, kBoolean, "date", "timestamp without time zone",
                                            "timestamp with time zone", "time without time zone",
                                            "interval", "uuid", "bytea", "jsonb", "character", "name"};

// Built on the first call and shared afterwards. Unary and binary forms of one symbol sit in the
// same list, and select tells them apart by argument count.
const Candidates& operators() {
    static const Candidates table = [] {
        Candidates t;
        for (const char* op : {"+", "-", "*", "/"}) number_pairs(t[op], [](std::string_view r) { return r; });
        for (const char* op : {"=", "<>", "<", ">", "<=", ">="}) {
            // The callback ignores the wider type because a comparison yields boolean whatever it
            // compares; the arithmetic operators above return that type instead.
            number_pairs(t[op], [](std::string_view) { return kBoolean; });
            for (const auto c : kComparable) t[op].push_back({{c, c}, kBoolean});
        }
        // Only equal types pair up here, unlike in number_pairs. For bigint % integer the
        // candidates bigint and numeric can both be reached, bigint wins with one exact match to
        // none, and so the integer operand is cast to bigint.
        for (const auto n : {kSmallint, kInteger, kBigint, kNumeric}) t["%"].push_back({{n, n}, n});
        t["^"] = {{{kDouble, kDouble}, kDouble}, {{kNumeric, kNumeric}, kNumeric}};
        for (const auto n : kNumbers) {
            for (const char* op : {"-", "+", "@"}) t[op].push_back({{n}, n});
        }
        t["-"].push_back({{"interval"}, "interval"});
        t["||"].push_back({{kText, kText}, kText});
        for (const char* op : {"~~", "!~~", "~~*", "!~~*"}) t[op].push_back({{kText, kText}, kBoolean});
        return t;
    }();
    return table;
}

const Candidates& functions() {
    static const Candidates table = [] {
        Candidates t;
        for (const auto n : kNumbers) t["abs"].push_back({{n}, n});
        for (const char* f : {"floor", "ceil", "ceiling", "sign", "sqrt", "exp", "ln", "round", "trunc", "log", "log10"}) {
            // Assigns the whole list, so the two-argument forms of round, trunc and log have to be
            // appended after this loop; placed before it they would be overwritten.
            t[f] = {{{kDouble}, kDouble}, {{kNumeric}, kNumeric}};
        }
        for (const char* f : {"round", "trunc"}) t[f].push_back({{kNumeric, kInteger}, kNumeric});
        t["log"].push_back({{kNumeric, kNumeric}, kNumeric});
        for (const char* f : {"power", "pow"}) t[f] = {{{kDouble, kDouble}, kDouble}, {{kNumeric, kNumeric}, kNumeric}};
        for (const auto n : {kSmallint, kInteger, kBigint, kNumeric}) t["mod"].push_back({{n, n}, n});
        t["div"] = {{{kNumeric, kNumeric}, kNumeric}};
        t["length"] = {{{kText}, kInteger}, {{"character"}, kInteger}, {{"bytea"}, kInteger}};
        for (const char* f : {"char_length", "character_length"}) t[f] = {{{kText}, kInteger}, {{"character"}, kInteger}};
        t["octet_length"] = {{{kText}, kInteger}, {{"character"}, kInteger}, {{"bytea"}, kInteger}};
        for (const char* f : {"upper", "lower", "initcap", "reverse", "md5"}) t[f] = {{{kText}, kText}};
        for (const char* f : {"sin", "cos", "tan", "cot", "asin", "acos", "atan", "cbrt", "degrees", "radians"}) {
            t[f] = {{{kDouble}, kDouble}};
        }
        t["atan2"] = {{{kDouble, kDouble}, kDouble}};
        for (const char* f : {"pi", "random"}) t[f] = {{{}, kDouble}};
        t["strpos"] = {{{kText, kText}, kInteger}};
        for (const char* f : {"btrim", "ltrim", "rtrim"}) t[f] = {{{kText}, kText}, {{kText, kText}, kText}};
        t["replace"] = {{{kText, kText, kText}, kText}};
        t["starts_with"] = {{{kText, kText}, kBoolean}};
        // An untyped string fits this only candidate, so the analysis turns the literal in
        // nextval('s') into a regclass constant. An argument already typed as text gets no
        // signature, since select gives up on types that are not numbers.
        for (const char* f : {"nextval", "currval"}) t[f] = {{{"regclass"}, kBigint}};
        for (const char* f : {"now", "clock_timestamp", "statement_timestamp", "transaction_timestamp"}) {
            t[f] = {{{}, "timestamp with time zone"}};
        }
        t["gen_random_uuid"] = {{{}, "uuid"}};
        t["uuidv7"] = {{{}, "uuid"}};
        t["uuidv4"] = {{{}, "uuid"}};
        return t;
    }();
    return table;
}

bool is_unknown(std::string_view t) { return t == kUnknownType; }

// Whether a value of `from` reaches a parameter of `to` without a cast, or by an implicit one.
bool reaches(std::string_view from, std::string_view to) { return from == to || casts_implicitly(from, to); }

// Copies the names into strings the caller owns, so the analysis can keep them as the types of its
// terms.
Signature signature(const Candidate& c) {
    Signature s;
    for (const auto a : c.arguments) s.arguments.emplace_back(a);
    s.result = c.result;
    return s;
}

// Keeps the candidates that score highest; false when none is left with a positive score
// (all are kept then).
template <class Score>
void keep_best(std::vector<const Candidate*>& list, Score score) {
    // Starts below the lowest possible score of 0, so candidates that all score 0 are all kept and
    // the next step can still choose among them.
    int best = -1;
    std::vector<const Candidate*> kept;
    for (const Candidate* c : list) {
        const int s = score(*c);
        if (s > best) {
            best = s;
            kept.clear();
        }
        if (s == best) kept.push_back(c);
    }
    list = std::move(kept);
}

// The server's candidate selection (func_select_candidate) among `list` for `args`.
std::optional<Signature> select(const std::vector<Candidate>& list, std::span<const std::string> args, bool binary_operator) {
    // An argument of unknown type could match or rule out candidates in ways that cannot be told,
    // so no choice is attempted.
    for (const auto& a : args) {
        if (a.empty()) return std::nullopt;
    }
    // Holds pointers into the static table, which stays unchanged once built; each later step only
    // shortens this list. The order of the steps matters, as each one judges what the previous one
    // left.
    std::vector<const Candidate*> fitting;
    for (const auto& c : list) {
        if (c.arguments.size() == args.size()) fitting.push_back(&c);
    }
    // Needs no cast at all, so it holds for types of every category. A call without arguments,
    // such as now(), ends here too, because two empty lists compare equal.
    for (const Candidate* c : fitting) {
        if (std::ranges::equal(c->arguments, args)) return signature(*c);
    }
    // An operator with one untyped side takes the other side's type for it where it can.
    if (binary_operator && args.size() == 2 && is_unknown(args[0]) != is_unknown(args[1])) {
        // Has to come before the number-only check below: a date compared with a string literal is
        // settled here as date with date, and would otherwise get no answer.
        const std::string_view known = is_unknown(args[0]) ? args[1] : args[0];
        for (const Candidate* c : fitting) {
            if (c->arguments[0] == known && c->arguments[1] == known) return signature(*c);
        }
    }
    // Past an exact match the candidates known here are all there are only among the number
    // types.
    for (const auto& a : args) {
        // Example: character varying = character varying has no exact entry, so it ends here
        // without a signature, although a cast to text would reach one.
        if (!is_unknown(a) && category(a) != Category::Number) return std::nullopt;
    }
    // An untyped argument rules nothing out; a typed one must equal the parameter's type or cast
    // to it implicitly.
    std::erase_if(fitting, [&](const Candidate* c) {
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (!is_unknown(args[i]) && !reaches(args[i], c->arguments[i])) return true;
        }
        return false;
    });
    if (fitting.size() > 1) {
        keep_best(fitting, [&](const Candidate& c) {
            int n = 0;
            for (std::size_t i = 0; i < args.size(); ++i) n += !is_unknown(args[i]) && args[i] == c.arguments[i];
            return n;
        });
    }
    // For power on two integers neither candidate matches exactly, so both arrive here; double
    // precision is preferred and scores 2, numeric scores 0, and double precision is chosen.
    if (fitting.size() > 1) {
        keep_best(fitting, [&](const Candidate& c) {
            int n = 0;
            for (std::size_t i = 0; i < args.size(); ++i) {
                if (is_unknown(args[i])) continue;
                n += args[i] == c.arguments[i] ||
                     (category(c.arguments[i]) == category(args[i]) && preferred(c.arguments[i]));
            }
            return n;
        });
    }
    // At an untyped argument: the string category where a candidate takes it, else the one
    // category all take; its preferred type where a candidate takes that.
    for (std::size_t i = 0; i < args.size() && fitting.size() > 1; ++i) {
        if (!is_unknown(args[i])) continue;
        const bool string = std::ranges::any_of(fitting, [&](const Candidate* c) {
            return category(c->arguments[i]) == Category::String;
        });
        const Category chosen = string ? Category::String : category(fitting.front()->arguments[i]);
        // Without a string candidate the remaining ones must agree on a category; if they do not,
        // nothing in the text decides between them.
        if (!string && !std::ranges::all_of(fitting, [&](const Candidate* c) { return category(c->arguments[i]) == chosen; })) {
            return std::nullopt;
        }
        std::erase_if(fitting, [&](const Candidate* c) { return category(c->arguments[i]) != chosen; });
        if (std::ranges::any_of(fitting, [&](const Candidate* c) { return preferred(c->arguments[i]); })) {
            std::erase_if(fitting, [&](const Candidate* c) { return !preferred(c->arguments[i]); });
        }
    }
    // None left means an argument reaches no parameter, as with upper on an integer; several left
    // means the choice is ambiguous. Either way no signature is better than a guessed cast.
    if (fitting.size() != 1) return std::nullopt;
    return signature(*fitting.front());
}

}  // namespace expression_types_detail

using namespace expression_types_detail;

// Drops each parenthesised part wherever it stands: timestamp(3) without time zone becomes
// timestamp without time zone, and character varying(20)[] becomes character varying[]. The depth
// rises before the append test and falls after it, so neither parenthesis is copied.
std::string base_type(std::string_view type) {
    std::string out;
    int depth = 0;
    for (const char c : type) {
        if (c == '(') ++depth;
        if (depth == 0) out += c;
        if (c == ')') --depth;
    }
    if (out == "bpchar") return "character";
    if (out == "bpchar[]") return "character[]";
    return out;
}

// False for two equal types unless the source is untyped, so callers test equality themselves.
// Arrays are judged by their elements: integer[] casts to bigint[] because integer casts to
// bigint.
bool casts_implicitly(std::string_view from, std::string_view to) {
    if (is_unknown(from)) return true;
    if (from.ends_with("[]") && to.ends_with("[]")) {
        from.remove_suffix(2);
        to.remove_suffix(2);
    }
    return std::ranges::any_of(kImplicit, [&](const Cast& c) { return c.from == from && c.to == to; });
}

std::optional<Signature> operator_signature(std::string_view name, std::span<const std::string> arguments) {
    const auto& table = operators();
    const auto found = table.find(name);
    if (found == table.end()) return std::nullopt;
    // A single untyped operand is left undecided on purpose of this check: for @ the selection
    // would otherwise settle on double precision, the preferred type among its candidates.
    if (arguments.size() == 1 && !arguments[0].empty() && is_unknown(arguments[0])) return std::nullopt;
    return select(found->second, arguments, arguments.size() == 2);
}

std::optional<Signature> function_signature(std::string_view name, std::span<const std::string> arguments) {
    const auto& table = functions();
    const auto found = table.find(name);
    if (found == table.end()) return std::nullopt;
    // Passing false keeps the rule that an untyped side takes the other side's type to operators;
    // function arguments go through the scoring steps instead.
    return select(found->second, arguments, false);
}

// Walks the types in order and keeps one choice. For integer, an untyped literal and numeric it
// takes integer, skips the literal, then moves to numeric, since integer casts to numeric but not
// back.
std::optional<std::string> common_type(std::span<const std::string> types) {
    std::optional<std::string> chosen;
    for (const auto& t : types) {
        if (t.empty()) return std::nullopt;
        if (is_unknown(t) || t == chosen) continue;
        if (!chosen) {
            chosen = t;
            continue;
        }
        // Equal types were skipped above, so uuid with uuid still gives uuid. Two different types
        // of category Other or Array have no common type here, even when their elements would
        // cast.
        if (category(t) != category(*chosen) || category(t) == Category::Other || category(t) == Category::Array) {
            return std::nullopt;
        }
        // Moves only where the cast goes one way. Character varying and text cast to each other,
        // so character varying stays when it comes first, and the result depends on the order of
        // the values.
        if (!preferred(*chosen) && casts_implicitly(*chosen, t) && !casts_implicitly(t, *chosen)) chosen = t;
    }
    // Reached without a choice when every type is untyped, or the list is empty; the values are
    // then text.
    return chosen ? chosen : std::optional<std::string>(std::string(kText));
}

}  // namespace zorva::diff
