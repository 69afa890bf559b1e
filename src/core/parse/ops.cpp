/*
 * Maps operator kinds to their texts by using the enumerator's value as an index into constant
 * tables, and classifies the arithmetic ones.
 */
#include "core/parse/ops.hpp"

#include <array>

namespace zorva::parse {
namespace {

struct BinOpNames {
    std::string_view display;
    std::string_view debug;
};

// Rows must follow the order of BinOpKind, since nothing else ties a row to its operator. A
// missing row would still compile and leave an empty entry at the end.
constexpr std::array<BinOpNames, kBinOpKindCount> kBinOps{{
    {"+", "Add"},
    {"-", "Sub"},
    {"*", "Mul"},
    {"/", "Div"},
    {"//", "FloorDiv"},
    {"%", "Mod"},
    {"^", "Pow"},
    {"=", "Eq"},
    {"!=", "Ne"},
    {"<", "Lt"},
    {"<=", "Le"},
    {">", "Gt"},
    {">=", "Ge"},
    {"and", "And"},
    {"or", "Or"},
    {"like", "Like"},
    {"ilike", "Ilike"},
    {"not like", "NotLike"},
    {"not ilike", "NotIlike"},
    {"in", "In"},
    {"not in", "NotIn"},
    {"??", "Coalesce"},
    {"?=", "CoalesceEq"},
    {"?!=", "CoalesceNe"},
    {"++", "Concat"},
}};

// Indexed by UnaryOpKind in the same way, so the order matters here too.
constexpr std::array<std::string_view, kUnaryOpKindCount> kUnaryOps{"Not", "Minus", "Exists", "Distinct"};

}  // namespace

bool is_arithmetic(BinOpKind op) noexcept {
    switch (op) {
        case BinOpKind::Add:
        case BinOpKind::Sub:
        case BinOpKind::Mul:
        case BinOpKind::Div:
        case BinOpKind::FloorDiv:
        case BinOpKind::Mod:
        case BinOpKind::Pow: return true;
        // A kind added to the enum counts as non-arithmetic until it is listed above.
        default: return false;
    }
}

std::string_view display_text(BinOpKind op) noexcept { return kBinOps[static_cast<std::size_t>(op)].display; }

std::string_view debug_name(BinOpKind op) noexcept { return kBinOps[static_cast<std::size_t>(op)].debug; }

std::string_view debug_name(UnaryOpKind op) noexcept { return kUnaryOps[static_cast<std::size_t>(op)]; }

}  // namespace zorva::parse
