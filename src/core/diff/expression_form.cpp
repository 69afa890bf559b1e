#include "core/diff/expression_form.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "common/text/ascii.hpp"
#include "common/text/integer.hpp"
#include "core/diff/expression_types.hpp"
#include "core/diff/sql_constants.hpp"
#include "core/diff/sql_expression.hpp"

namespace zorva::diff {
namespace expression_form_detail {

using Kind = SqlExpr::Kind;

// What the server may have done to a value's casts that the types known here do not tell.
enum class Slack : unsigned char {
    // Dropped a cast to the type the value has (only where that type is not known here).
    Dropped,
    // That, or added a cast the server makes by itself: where an operator, a function or a
    // common type takes the value, and which one is not known here.
    Added,
};

// An expression as the server stores it, as far as the text tells.
struct Term {
    Kind kind = Kind::Empty;
    // As SqlExpr's; a Constant's value as its type prints it.
    std::string text{};
    // A Cast's target, a Constant's type (kUnknownType for a string or NULL not typed yet).
    std::string cast{};
    // The value's type, empty where it is not known.
    std::string type{};
    bool null = false;
    // Its print reads back as a numeric constant: a minus over it is read as part of it.
    bool literal = false;
    Slack slack = Slack::Dropped;
    std::vector<Term> children{};
};

bool is_untyped_constant(const Term& t) { return t.kind == Kind::Constant && t.cast == kUnknownType; }

bool has_modifier(std::string_view type) { return type.find('(') != std::string_view::npos; }

std::string base(const Term& t) { return t.type.empty() || t.type == kUnknownType ? t.type : base_type(t.type); }

// Whether the catalogue prints a constant without quotes or cast: an integer or a numeric with
// a point that is not negative. A minus over one reads back as part of it ((- 1.5) is -1.5),
// where over any other it stays an operator ((- '2'::numeric), (- '-7'::integer)).
bool prints_bare(std::string_view type, std::string_view value) {
    if (value.empty() || !text::is_digit(value.front())) return false;
    return type == "integer" || (type == "numeric" && value.find('.') != std::string_view::npos);
}

Term constant(std::string type, std::string value, bool null = false) {
    Term t;
    t.kind = Kind::Constant;
    t.type = type;
    t.cast = std::move(type);
    t.literal = !null && prints_bare(t.cast, value);
    t.text = std::move(value);
    t.null = null;
    return t;
}

bool has_column(const Term& t) {
    if (t.kind == Kind::Column) return true;
    return std::ranges::any_of(t.children, has_column);
}

class Analysis {
public:
    explicit Analysis(std::span<const DbColumn> columns) : columns_(columns) {}

    bool failed() const { return failed_; }

    Term term(const SqlExpr& e) {
        switch (e.kind) {
            case Kind::Number: return number(e);
            case Kind::Constant:
                if (!e.type.empty()) return constant(e.type, e.text);
                return constant(std::string(kUnknownType), e.text, e.null);
            case Kind::Column: {
                Term t = leaf(e);
                t.type = column_type(e.text);
                return t;
            }
            case Kind::Parameter:
            case Kind::Empty: return leaf(e);
            case Kind::Cast: return cast(e.type, term(e.children[0]));
            case Kind::Operator: return e.children.size() == 1 ? prefix(e) : infix(e.text, term(e.children[0]), term(e.children[1]));
            case Kind::And:
            case Kind::Or:
            case Kind::Not:
            case Kind::Test: {
                Term t = with_children(e);
                t.type = "boolean";
                return flattened(std::move(t));
            }
            case Kind::Distinct: {
                Term t = infix("=", term(e.children[0]), term(e.children[1]));
                t.kind = Kind::Distinct;
                t.text.clear();
                return t;
            }
            case Kind::Quantified: {
                const auto blank = e.text.rfind(' ');
                return quantified(e.text.substr(0, blank), e.text.substr(blank + 1), term(e.children[0]), term(e.children[1]));
            }
            case Kind::In: return in_list(e);
            case Kind::Call: return call(e);
            case Kind::Case: return case_term(e);
            case Kind::Array: {
                Term t = with_children(e);
                share_type(t.children, 0);
                if (!t.children.empty() && !t.children.front().type.empty() && t.children.front().slack != Slack::Added) {
                    t.type = base(t.children.front()) + "[]";
                }
                return t;
            }
            case Kind::Collate: {
                Term t = with_children(e);
                t.type = t.children[0].type;
                return t;
            }
            case Kind::Subscript: {
                Term t = with_children(e);
                for (std::size_t i = 1; i < t.children.size(); ++i) t.children[i].slack = Slack::Added;
                const std::string array = base(t.children[0]);
                if (array.ends_with("[]")) t.type = e.text == "[]" ? array.substr(0, array.size() - 2) : array;
                return t;
            }
            case Kind::Row:
            case Kind::Field:
            case Kind::AtTimeZone:
            case Kind::Named: {
                Term t = with_children(e);
                for (auto& c : t.children) c.slack = Slack::Added;
                return t;
            }
        }
        failed_ = true;
        return {};
    }

private:
    static Term leaf(const SqlExpr& e) {
        Term t;
        t.kind = e.kind;
        t.text = e.text;
        return t;
    }

    Term with_children(const SqlExpr& e) {
        Term t = leaf(e);
        for (const auto& c : e.children) t.children.push_back(term(c));
        return t;
    }

    std::string column_type(std::string_view name) const {
        for (const auto& c : columns_) {
            if (c.name == name) return parse_sql_type(c.pg_type).value_or("");
        }
        return {};
    }

    // A numeric constant as the server types it: an integer in 32 bits, else one in 64, else a
    // numeric.
    Term number(const SqlExpr& e) {
        if (e.int32) return constant("integer", e.text);
        if (const auto v = read_sql_integer(e.text)) {
            std::string value;
            text::append_int(value, *v);
            const bool small = *v >= -2147483648LL && *v <= 2147483647LL;
            return constant(small ? "integer" : "bigint", std::move(value));
        }
        return constant("numeric", numeric_value_text(e.text).value_or(e.text));
    }

    // A cast written in the text.
    Term cast(const std::string& target, Term operand) {
        if (target.ends_with("[]") && operand.kind == Kind::Array) {
            // ARRAY[…]::t[] casts each element; an empty one is an empty array of t.
            const std::string element = target.substr(0, target.size() - 2);
            for (auto& c : operand.children) c = cast(element, std::move(c));
            operand.type = target;
            if (operand.children.empty()) operand.cast = target;
            return operand;
        }
        return converted(target, std::move(operand));
    }

    // `operand` as a value of `target`: a string constant becomes a constant of it, a value that
    // has it already stays as it is, anything else is cast.
    Term converted(const std::string& target, Term operand) {
        const std::string target_base = base_type(target);
        if (is_untyped_constant(operand)) {
            if (operand.null) return constant(target, {}, true);
            const auto value = constant_value_text(target_base, operand.text);
            if (!value) failed_ = true;
            return constant(target, value.value_or(operand.text));
        }
        const std::string from = base(operand);
        if (!from.empty() && from == target_base && (!has_modifier(target) || target == operand.type)) return operand;
        // A cast goes under a COLLATE.
        if (operand.kind == Kind::Collate) {
            operand.children[0] = converted(target, std::move(operand.children[0]));
            operand.type = target;
            return operand;
        }
        Term t;
        t.kind = Kind::Cast;
        t.cast = target;
        t.type = target;
        t.children.push_back(std::move(operand));
        return t;
    }

    // `operand` passed where `parameter` is taken. An ARRAY[…] cast so prints as one and reads
    // back as an array of cast elements.
    Term coerced(Term operand, const std::string& parameter) {
        if (base(operand) == parameter) return operand;
        if (parameter.ends_with("[]") && operand.kind == Kind::Array && !operand.children.empty()) {
            return cast(parameter, std::move(operand));
        }
        return converted(parameter, std::move(operand));
    }

    Term prefix(const SqlExpr& e) {
        Term operand = term(e.children[0]);
        // The minus over a constant the catalogue prints bare (or over such a minus) reads
        // back as the negated constant.
        if (e.text == "-" && operand.literal) {
            if (auto value = negated_value_text(base(operand), operand.text)) {
                operand.text = std::move(*value);
                return operand;
            }
        }
        Term t = leaf(e);
        const std::string arguments[] = {base(operand)};
        if (const auto signature = operator_signature(e.text, arguments)) {
            t.children.push_back(coerced(std::move(operand), signature->arguments[0]));
            t.type = signature->result;
        } else {
            operand.slack = Slack::Added;
            t.children.push_back(std::move(operand));
        }
        return t;
    }

    // An operator on two operands, with the casts its signature implies.
    Term infix(const std::string& op, Term left, Term right) {
        Term t;
        t.kind = Kind::Operator;
        t.text = op;
        const std::string arguments[] = {base(left), base(right)};
        if (const auto signature = operator_signature(op, arguments)) {
            t.children.push_back(coerced(std::move(left), signature->arguments[0]));
            t.children.push_back(coerced(std::move(right), signature->arguments[1]));
            t.type = signature->result;
            return t;
        }
        left.slack = Slack::Added;
        right.slack = Slack::Added;
        t.children.push_back(std::move(left));
        t.children.push_back(std::move(right));
        static constexpr std::string_view kTests[] = {"=", "<>", "<", ">", "<=", ">=", "~~", "!~~", "~~*", "!~~*", "~", "!~"};
        if (std::ranges::find(kTests, op) != std::end(kTests)) t.type = "boolean";
        return t;
    }

    // op ANY (array) or op ALL (array): the operator between the value and the array's elements.
    Term quantified(const std::string& op, const std::string& quantifier, Term left, Term right) {
        Term t;
        t.kind = Kind::Quantified;
        t.text = op + " " + quantifier;
        t.type = "boolean";
        const std::string array = base(right);
        std::optional<Signature> signature;
        if (array.ends_with("[]") || array == kUnknownType) {
            const std::string element = array == kUnknownType ? array : array.substr(0, array.size() - 2);
            const std::string arguments[] = {base(left), element};
            signature = operator_signature(op, arguments);
        }
        if (signature) {
            t.children.push_back(coerced(std::move(left), signature->arguments[0]));
            t.children.push_back(coerced(std::move(right), signature->arguments[1] + "[]"));
        } else {
            left.slack = Slack::Added;
            right.slack = Slack::Added;
            t.children.push_back(std::move(left));
            t.children.push_back(std::move(right));
        }
        return t;
    }

    // The values from `first` on cast to their common type; loose where it is not known.
    void share_type(std::vector<Term>& values, std::size_t first, std::vector<std::size_t> only = {}) {
        if (only.empty()) {
            for (std::size_t i = first; i < values.size(); ++i) only.push_back(i);
        }
        std::vector<std::string> types;
        for (const auto i : only) types.push_back(base(values[i]));
        const auto common = common_type(types);
        for (const auto i : only) {
            if (common) {
                values[i] = coerced(std::move(values[i]), *common);
            } else {
                values[i].slack = Slack::Added;
            }
        }
    }

    Term call(const SqlExpr& e) {
        Term t = with_children(e);
        if (e.text == "coalesce" || e.text == "greatest" || e.text == "least") {
            share_type(t.children, 0);
            if (!t.children.empty() && t.children.front().slack != Slack::Added) t.type = t.children.front().type;
            return t;
        }
        std::vector<std::string> arguments;
        for (const auto& c : t.children) arguments.push_back(c.kind == Kind::Named ? std::string() : base(c));
        const auto signature = e.text == "nullif" ? operator_signature("=", arguments) : function_signature(e.text, arguments);
        if (!signature) {
            for (auto& c : t.children) c.slack = Slack::Added;
            return t;
        }
        for (std::size_t i = 0; i < t.children.size(); ++i) {
            t.children[i] = coerced(std::move(t.children[i]), signature->arguments[i]);
        }
        t.type = e.text == "nullif" ? t.children[0].type : signature->result;
        return t;
    }

    Term case_term(const SqlExpr& e) {
        Term t = with_children(e);
        const bool operand = e.text.find(" operand") != std::string::npos;
        // A CASE without ELSE has ELSE NULL, which the catalogue prints.
        if (e.text.find(" else") == std::string::npos) {
            t.children.push_back(constant(std::string(kUnknownType), {}, true));
            t.text += " else";
        }
        const std::size_t first = operand ? 1 : 0;
        const std::size_t pairs_end = t.children.size() - 1;
        std::vector<std::size_t> results;
        for (std::size_t i = first; i < pairs_end; i += 2) {
            // The server compares a simple CASE's operand with each value, casting either.
            if (operand) t.children[i].slack = Slack::Added;
            results.push_back(i + 1);
        }
        results.push_back(t.children.size() - 1);
        share_type(t.children, 0, results);
        if (t.children[results.front()].slack != Slack::Added) t.type = t.children[results.front()].type;
        return t;
    }

    // IN and NOT IN as the server rewrites them.
    Term in_list(const SqlExpr& e) {
        const bool in = e.text == "in";
        const std::string op = in ? "=" : "<>";
        const Kind join = in ? Kind::Or : Kind::And;
        Term left = term(e.children[0]);
        std::vector<Term> values;
        for (std::size_t i = 1; i < e.children.size(); ++i) values.push_back(term(e.children[i]));
        std::vector<Term> compared;
        std::vector<std::size_t> listed;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (!has_column(values[i])) listed.push_back(i);
        }
        // Values without columns go in one array where there are two or more and they share a
        // type with the tested one; the others, and all of them otherwise, are compared one by one.
        if (listed.size() > 1 && left.kind != Kind::Row) {
            std::vector<std::string> types{base(left)};
            for (const auto i : listed) types.push_back(base(values[i]));
            const bool known = std::ranges::none_of(types, [](const std::string& t) { return t.empty(); });
            const auto common = common_type(types);
            if (common || !known) {
                Term array;
                array.kind = Kind::Array;
                for (const auto i : listed) array.children.push_back(values[i]);
                if (common) {
                    for (auto& c : array.children) c = coerced(std::move(c), *common);
                    array.type = *common + "[]";
                } else {
                    for (auto& c : array.children) c.slack = Slack::Added;
                }
                compared.push_back(quantified(op, in ? "any" : "all", left, std::move(array)));
            }
        }
        std::vector<Term> rest;
        for (auto& v : values) {
            if (compared.empty() || has_column(v)) rest.push_back(std::move(v));
        }
        for (auto& v : rest) {
            if (left.kind == Kind::Row && v.kind == Kind::Row && v.children.size() == left.children.size()) {
                // Rows compare column by column: all equal, or any different.
                Term columns;
                columns.kind = in ? Kind::And : Kind::Or;
                columns.type = "boolean";
                for (std::size_t i = 0; i < v.children.size(); ++i) {
                    columns.children.push_back(infix(op, left.children[i], std::move(v.children[i])));
                }
                compared.push_back(columns.children.size() == 1 ? std::move(columns.children[0]) : std::move(columns));
            } else {
                compared.push_back(infix(op, left, std::move(v)));
            }
        }
        if (compared.empty()) {
            failed_ = true;
            return {};
        }
        Term result = std::move(compared[0]);
        for (std::size_t i = 1; i < compared.size(); ++i) {
            Term both;
            both.kind = join;
            both.type = "boolean";
            both.children.push_back(std::move(result));
            both.children.push_back(std::move(compared[i]));
            result = flattened(std::move(both));
        }
        return result;
    }

    // An AND (OR) whose first operand is an AND (OR) takes that one's operands, as the grammar
    // joins them.
    static Term flattened(Term t) {
        if ((t.kind == Kind::And || t.kind == Kind::Or) && !t.children.empty() && t.children[0].kind == t.kind) {
            Term first = std::move(t.children[0]);
            t.children.erase(t.children.begin());
            t.children.insert(t.children.begin(), std::make_move_iterator(first.children.begin()),
                              std::make_move_iterator(first.children.end()));
        }
        return t;
    }

    std::span<const DbColumn> columns_;
    bool failed_ = false;
};

std::optional<Term> analysed(std::string_view sql, std::span<const DbColumn> columns) {
    const auto tree = parse_sql_expression(sql);
    if (!tree) return std::nullopt;
    Analysis analysis(columns);
    Term t = analysis.term(*tree);
    if (analysis.failed()) return std::nullopt;
    return t;
}

// Whether the server may have made or dropped the cast `cast` by itself where `slack` says.
bool passable(const Term& cast, Slack slack) {
    const std::string from = base(cast.children[0]);
    if (from.empty()) return true;
    if (slack != Slack::Added) return false;
    const std::string to = base_type(cast.cast);
    return from == to || casts_implicitly(from, to);
}

bool same_constant(const Term& a, const Term& b) {
    if (a.null != b.null) return false;
    const bool a_typed = a.cast != kUnknownType;
    const bool b_typed = b.cast != kUnknownType;
    if (a_typed && b_typed) return a.cast == b.cast && a.text == b.text;
    if (a.null) return true;
    if (!a_typed && !b_typed) return a.text == b.text;
    const Term& typed = a_typed ? a : b;
    const Term& untyped = a_typed ? b : a;
    return constant_value_text(base_type(typed.cast), untyped.text) == typed.text;
}

enum class Passing : unsigned char { Either, Left, Right };

bool same(const Term& a, const Term& b, Slack slack, Passing passing = Passing::Either) {
    const bool a_cast = a.kind == Kind::Cast;
    const bool b_cast = b.kind == Kind::Cast;
    // A cast on one side, where the other has another or none, is passed over once per side: a
    // cast on each side to different types is a difference.
    if (a_cast && passing != Passing::Right && !(b_cast && b.cast == a.cast) && passable(a, slack) &&
        same(a.children[0], b, slack, Passing::Left)) {
        return true;
    }
    if (b_cast && passing != Passing::Left && !(a_cast && a.cast == b.cast) && passable(b, slack) &&
        same(a, b.children[0], slack, Passing::Right)) {
        return true;
    }
    if (a.kind == Kind::Constant && b.kind == Kind::Constant) return same_constant(a, b);
    if (a.kind != b.kind || a.text != b.text || a.cast != b.cast || a.children.size() != b.children.size()) return false;
    for (std::size_t i = 0; i < a.children.size(); ++i) {
        const Term& x = a.children[i];
        const Term& y = b.children[i];
        if (!same(x, y, std::max(x.slack, y.slack))) return false;
    }
    return true;
}

void describe(const Term& t, std::string& out) {
    static constexpr const char* kNames[] = {"number", "const", "param", "column", "op", "and", "or", "not",
                                             "test", "distinct", "quantified", "in", "call", "cast", "case",
                                             "array", "row", "subscript", "field", "collate", "at", "named", "empty"};
    out += '(';
    out += kNames[static_cast<std::size_t>(t.kind)];
    if (t.kind == Kind::Constant) {
        out += ' ';
        out += t.cast;
        out += t.null ? " null" : " '" + t.text + "'";
    } else {
        if (!t.text.empty()) out += " " + t.text;
        if (t.kind == Kind::Cast) out += " " + t.cast;
    }
    for (const auto& c : t.children) {
        out += ' ';
        describe(c, out);
    }
    out += ')';
}

}  // namespace expression_form_detail

using namespace expression_form_detail;

std::optional<std::string> expression_form(std::string_view sql, std::span<const DbColumn> columns) {
    const auto t = analysed(sql, columns);
    if (!t) return std::nullopt;
    std::string out;
    describe(*t, out);
    return out;
}

bool same_expression(std::string_view a, std::string_view b, std::span<const DbColumn> columns) {
    if (a == b) return true;
    const auto ta = analysed(a, columns);
    if (!ta) return false;
    const auto tb = analysed(b, columns);
    return tb && same(*ta, *tb, Slack::Dropped);
}

}  // namespace zorva::diff
