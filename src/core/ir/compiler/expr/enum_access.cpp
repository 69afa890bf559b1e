// Enum members written as `Enum.Member`. A member of a schema enum is a value
// of the enum's own PostgreSQL type; the standard library's enums are option
// texts of built-in functions and stay text.
#include <algorithm>

#include <fmt/format.h>

#include "common/sql_quote.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/schema/enum_descriptor.hpp"
#include "core/stdlib/enums.hpp"

namespace zorva::compiler {

ir::IrExpr Compiler::compile_enum_access(std::string_view type_name, std::string_view member) {
    const schema::EnumDescriptor* e = resolve_enum(type_name);
    if (!e) fail(type_err(fmt::format("unknown type '{}'", type_name)));
    if (std::ranges::find(e->members, member) == e->members.end()) {
        fail(type_err(fmt::format("enum '{}::{}' has no member '{}'", e->module, e->name, member)));
    }
    const std::string qualified = schema::qualified_name(*e);
    std::string pg_type = stdlib::lookup_enum(qualified) ? "text" : sql::qn(e->module, e->name);
    return ir::IrExpr(ir::IrExpr::EnumLiteral{.pg_type = std::move(pg_type), .variant = std::string(member)});
}

}  // namespace zorva::compiler
