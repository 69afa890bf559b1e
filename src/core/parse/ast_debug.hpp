#pragma once
// The one-line debug text of every syntax-tree type. It appears inside compiler
// messages, so its layout is fixed: records as `Name { field: value, ... }`,
// positional variants as `Variant(value, ...)`, unit members by name, lists in
// brackets, optionals as `None` / `Some(...)`, texts in their quoted form.
#include <string>

#include "core/parse/ast.hpp"

namespace zorva::parse {

void append_debug(std::string& out, const Stmt& v);
void append_debug(std::string& out, const SelectStmt& v);
void append_debug(std::string& out, const InsertStmt& v);
void append_debug(std::string& out, const UpdateStmt& v);
void append_debug(std::string& out, const DeleteStmt& v);
void append_debug(std::string& out, const GroupStmt& v);
void append_debug(std::string& out, const WithStmt& v);
void append_debug(std::string& out, const CteDef& v);
void append_debug(std::string& out, const ForStmt& v);
void append_debug(std::string& out, const UnlessConflict& v);
void append_debug(std::string& out, const LockClause& v);
void append_debug(std::string& out, LockStrength v);
void append_debug(std::string& out, LockWait v);
void append_debug(std::string& out, const Expr& v);
void append_debug(std::string& out, const Path& v);
void append_debug(std::string& out, const PathStep& v);
void append_debug(std::string& out, const ObjectRef& v);
void append_debug(std::string& out, const BinOp& v);
void append_debug(std::string& out, BinOpKind v);
void append_debug(std::string& out, const UnaryOp& v);
void append_debug(std::string& out, UnaryOpKind v);
void append_debug(std::string& out, const FunctionCall& v);
void append_debug(std::string& out, const IfElse& v);
void append_debug(std::string& out, const TypeCast& v);
void append_debug(std::string& out, const Literal& v);
void append_debug(std::string& out, const TypeExpr& v);
void append_debug(std::string& out, const TupleTypeElement& v);
void append_debug(std::string& out, const ShapeExpr& v);
void append_debug(std::string& out, const ShapeElement& v);
void append_debug(std::string& out, Splat v);
void append_debug(std::string& out, ShapeOp v);
void append_debug(std::string& out, const SortExpr& v);
void append_debug(std::string& out, SortDirection v);
void append_debug(std::string& out, NonesOrder v);

template <class T>
std::string debug_text(const T& v) {
    std::string out;
    append_debug(out, v);
    return out;
}

}  // namespace zorva::parse
