#pragma once
// Operator kinds of the syntax tree. The intermediate representation reuses them
// unchanged, so they live apart from the tree itself.
#include <cstdint>
#include <string_view>

namespace zorva::parse {

enum class BinOpKind : std::uint8_t {
    Add,
    Sub,
    Mul,
    Div,
    FloorDiv,
    Mod,
    Pow,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    And,
    Or,
    Like,
    Ilike,
    NotLike,
    NotIlike,
    In,
    NotIn,
    Coalesce,
    CoalesceEq,
    CoalesceNe,
    Concat,
};

inline constexpr int kBinOpKindCount = 25;

enum class UnaryOpKind : std::uint8_t { Not, Minus, Exists, Distinct };

inline constexpr int kUnaryOpKindCount = 4;

// +, -, *, /, //, % and the power operator.
bool is_arithmetic(BinOpKind op) noexcept;

// The operator as operator messages print it ("+", "not like", "^" for power).
std::string_view display_text(BinOpKind op) noexcept;

// The member name as the debug text spells it ("Add", "NotIlike").
std::string_view debug_name(BinOpKind op) noexcept;
std::string_view debug_name(UnaryOpKind op) noexcept;

}  // namespace zorva::parse
