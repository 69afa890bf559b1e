#pragma once
// Why a compiled expression yields many values where its declaration promises one.
#include <optional>
#include <string>

namespace zorva::ir {
struct IrExpr;
}
namespace zorva::schema {
struct SchemaDescriptor;
}

namespace zorva::validate {

// The reason, worded to follow "the expression is", or none when the expression
// yields one value as far as its outermost form tells. Casts and the first
// argument of a built-in coalesce are looked through.
std::optional<std::string> many_values_reason(const ir::IrExpr& expr, const schema::SchemaDescriptor& schema);

}  // namespace zorva::validate
