// The plan text is read with the general JSON reader, so that its messages, positions,
// duplicate-key errors and nesting limit are the ones every JSON format of the system has.
#include "core/analyze/explain_plan.hpp"

#include <fmt/format.h>

#include <limits>
#include <type_traits>

#include "common/json_record.hpp"
#include "common/text/ascii.hpp"

namespace zorva::analyze {
namespace {

using json::Absent;
using json::Number;

template <class T>
struct Fields;

// Plan nodes differ in the keys they carry: a join has no "Relation Name", a plain scan no
// "Plans". An absent key leaves the member's initial value, so a cost is 0 and an actual figure
// none.
constexpr auto kOpt = Absent::Default;

// The keys are PostgreSQL's own spellings and must match exactly. The cost figures sit flat in the
// JSON object but are stored in the nested cost member.
ZORVA_JSON_FIELDS(Fields, RawPlanNode, "struct RawPlanNode", 11) {
    v("Alias", r.alias, kOpt);
    v("Relation Name", r.relation_name, kOpt);
    v("Startup Cost", r.cost.startup_cost, kOpt);
    v("Total Cost", r.cost.total_cost, kOpt);
    v("Plan Rows", r.cost.plan_rows, kOpt);
    v("Plan Width", r.cost.plan_width, kOpt);
    v("Actual Startup Time", r.cost.actual_startup_time, kOpt);
    v("Actual Total Time", r.cost.actual_total_time, kOpt);
    v("Actual Rows", r.cost.actual_rows, kOpt);
    v("Actual Loops", r.cost.actual_loops, kOpt);
    v("Plans", r.plans, kOpt);
}

ZORVA_JSON_FIELDS(Fields, RawExplainRoot, "struct RawExplainRoot", 1) { v("Plan", r.plan, Absent::Required); }

using text::is_digit;

class PlanReader : public json::RecordReader<PlanReader, Fields> {
public:
    using RecordReader::RecordReader;

    // Reading the list is not enough: end() must succeed too, so text left over after the array
    // fails the read.
    bool read_roots(std::vector<RawExplainRoot>& out) { return read_list(out) && end(); }

private:
    friend RecordReader;

    template <class T>
    bool read_other(T& out) {
        if constexpr (std::is_same_v<T, double>) {
            return read_f64(out);
        } else {
            static_assert(std::is_same_v<T, std::int64_t>);
            return read_i64(out);
        }
    }

    // A number of either kind, as the nearest double.
    bool read_f64(double& out) {
        Number n;
        if (!read_number(n, "f64")) return false;
        switch (n.kind) {
            // Whole numbers are accepted for a double field; above 2^53 the conversion may round.
            case Number::Kind::Unsigned: out = static_cast<double>(n.u); break;
            case Number::Kind::Signed: out = static_cast<double>(n.i); break;
            case Number::Kind::Float: out = n.f; break;
        }
        return true;
    }

    // Takes whole numbers only. An unsigned 9223372036854775807 passes, one more is an "invalid
    // value", and a Float is an "invalid type" even when it has no fraction.
    bool read_i64(std::int64_t& out) {
        static constexpr std::string_view kExpected = "i64";
        Number n;
        if (!read_number(n, kExpected)) return false;
        if (n.kind == Number::Kind::Signed) {
            out = n.i;
            return true;
        }
        // Compared as unsigned, before the cast, so that the cast cannot change the value.
        if (n.kind == Number::Kind::Unsigned && n.u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            out = static_cast<std::int64_t>(n.u);
            return true;
        }
        const auto* problem = n.kind == Number::Kind::Float ? "invalid type" : "invalid value";
        fail_unpositioned(fmt::format("{}: {}, expected {}", problem, n.describe(), kExpected));
        fix_position();
        return false;
    }

    // Decides by the first character after white space. A minus is consumed here and passed on as
    // false, while a digit is left for parse_integer to read. The expected name serves only the
    // message for a value that is not a number.
    bool read_number(Number& n, std::string_view expected) {
        const int c = parse_whitespace();
        if (c < 0) return peek_fail(json::kEofValue);
        if (c == '-') {
            eat();
            return parse_integer(false, n);
        }
        if (is_digit(c)) return parse_integer(true, n);
        return invalid_type(expected);
    }
};

}  // namespace

std::expected<std::vector<RawExplainRoot>, std::string> read_explain_plan(std::string_view text) {
    PlanReader reader(text);
    std::vector<RawExplainRoot> roots;
    // Roots read before a failure are discarded; the caller gets either the whole list or the
    // error.
    if (!reader.read_roots(roots)) return std::unexpected(reader.error_text());
    return roots;
}

}  // namespace zorva::analyze
