// Leaves of the debug text (texts, numbers, the closed sets of names, tuple
// layouts) and the public entry points.
#include <array>

#include "common/text/float_text.hpp"
#include "common/text/integer.hpp"
#include "common/text/quote.hpp"
#include "core/ir/debug_detail.hpp"

namespace zorva::ir {

// Not a recursion: the call goes to the overload in dbg, which debug_detail.hpp declares for the
// same list. That non-template overload takes exactly this type, so it wins over the container
// templates.
#define ZORVA_IR_DEFINE_DEBUG(T) \
    void append_debug(std::string& out, const T& v) { dbg::put(out, v); }
// Because every listed type gets a body here that calls its put, a put left undefined shows up
// when linking, even if nothing prints that type.
ZORVA_IR_DEBUG_TYPES(ZORVA_IR_DEFINE_DEBUG)
#undef ZORVA_IR_DEFINE_DEBUG

namespace dbg {
namespace {

// The enumerator's number is the index, so the names must stand in enumerator order from 0 without
// gaps. With two names, 1 gives the second and 2 gives `?`; a negative value wraps to a huge index
// and gives `?` too. An enumerator inserted in the middle would shift the later names without any
// error.
template <std::size_t N, class E>
void put_name(std::string& out, const std::array<std::string_view, N>& names, E v) {
    const auto i = static_cast<std::size_t>(v);
    out += i < N ? names[i] : std::string_view("?");
}

}  // namespace

void put(std::string& out, const std::string& v) { text::append_quoted(out, v); }

// A string literal passed to put lands here, since pointer to bool beats the conversion to
// std::string, and prints `true`. Pass a std::string for text.
void put(std::string& out, bool v) { out += v ? "true" : "false"; }

// A plain int is ambiguous between the bool, integer and double overloads, so callers need one of
// the exact types.
void put(std::string& out, std::uint64_t v) { text::append_int(out, v); }

void put(std::string& out, std::int64_t v) { text::append_int(out, v); }

void put(std::string& out, double v) { text::append_float(out, v, text::FloatLayout::Debug); }

// Operator kinds are not in ZORVA_IR_DEBUG_TYPES, so they have a put but no append_debug of their
// own.
void put(std::string& out, BinOpKind v) { out += parse::debug_name(v); }

void put(std::string& out, UnaryOpKind v) { out += parse::debug_name(v); }

void put(std::string& out, SearchBackend v) {
    static constexpr std::array<std::string_view, 3> kNames{"Postgres", "OpenSearch", "Meilisearch"};
    put_name(out, kNames, v);
}

void put(std::string& out, const SetOpKind& v) {
    static constexpr std::array<std::string_view, 2> kNames{"Intersect", "Except"};
    put_name(out, kNames, v);
}

void put(std::string& out, const IrSortDir& v) {
    static constexpr std::array<std::string_view, 2> kNames{"Asc", "Desc"};
    put_name(out, kNames, v);
}

void put(std::string& out, const IrNulls& v) {
    static constexpr std::array<std::string_view, 2> kNames{"First", "Last"};
    put_name(out, kNames, v);
}

void put(std::string& out, const IrLockStrength& v) {
    static constexpr std::array<std::string_view, 4> kNames{"Update", "NoKeyUpdate", "Share", "KeyShare"};
    put_name(out, kNames, v);
}

void put(std::string& out, const IrLockWait& v) {
    static constexpr std::array<std::string_view, 3> kNames{"Block", "NoWait", "SkipLocked"};
    put_name(out, kNames, v);
}

// Chooses by position in the variant, so the cases must follow the order of its alternatives.
void put(std::string& out, const sql::JsonMemberKind& v) {
    using K = sql::JsonMemberKind;
    // A valueless variant has index npos, which would fall into the default case and make std::get
    // throw. It prints nothing instead.
    if (v.node.valueless_by_exception()) return;
    switch (v.node.index()) {
        case 0: rec(out, "Scalar"); return;
        case 1: rec(out, "Decimal"); return;
        case 2: rec(out, "Enum", "enum_type", std::get<K::Enum>(v.node).enum_type); return;
        // Takes whatever is left to be a Tuple; std::get throws std::bad_variant_access for
        // another alternative.
        default: {
            const auto& t = std::get<K::Tuple>(v.node);
            rec(out, "Tuple", "type_name", t.type_name, "members", t.members);
        }
    }
}

void put(std::string& out, const sql::JsonMember& v) { rec(out, "JsonMember", "key", v.key, "kind", v.kind); }

void put(std::string& out, const sql::ParamTupleType& v) {
    rec(out, "ParamTupleType", "is_array", v.is_array, "type_name", v.type_name, "members", v.members, "positional",
        v.positional);
}

void put(std::string& out, const TupleCastShape& v) {
    rec(out, "TupleCastShape", "type_name", v.type_name, "members", v.members);
}

}  // namespace dbg
}  // namespace zorva::ir
