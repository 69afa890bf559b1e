#pragma once
// Internal to the parser: building a node in the slot it will occupy, so that
// its children can be parsed straight into it. Kept out of line, so that the
// temporaries of building a node take no room in the recursive rules' frames.
#include "core/parse/ast.hpp"
#include "core/parse/token.hpp"

namespace zorva::parse::nodes {

// Each `wrap_*` replaces the slot by a new node whose spine child (left operand,
// or the expression a postfix form applies to) is the slot's old contents, and
// returns the new node. Each `put_*` replaces the slot by an empty node.
BinOp& wrap_binop(Expr& slot, BinOpKind op);
Expr& wrap_set_op(Expr& slot, TokenKind op);  // returns the right operand's slot
IfElse& wrap_if_else(Expr& slot);
Expr::TypeIs& wrap_type_is(Expr& slot);
void wrap_not(Expr& slot);
ShapeExpr& wrap_shape(Expr& slot, std::uint64_t marker_offset);
Expr& wrap_index(Expr& slot);  // returns the index's slot
Expr::Slice& wrap_slice(Expr& slot, std::optional<Expr> lower);
void wrap_tuple_index(Expr& slot, std::uint64_t index);
// A step after an expression: appended to a path, or put on any other
// expression (".name" on a non-path is a field access). Each returns the slot
// of the step's name or type, to be read in place.
enum class StepKind { Name, LinkProp, Backlink };
std::string& add_step(Expr& slot, StepKind kind);
ObjectRef& add_type_step(Expr& slot);

Expr::Tuple& wrap_tuple(Expr& slot);  // the old contents become the first element
// The slot holds a one-step path, whose name becomes the first element's.
Expr::NamedTuple& wrap_named_tuple(Expr& slot);
SelectStmt& wrap_select(Expr& slot);  // a sub-query selecting the old contents
void slice_to_index(Expr& slot);      // a slice with only a lower bound becomes an index

void put_literal(Expr& slot, Token& token);  // takes the token's payload
UnaryOp& put_unary(Expr& slot, UnaryOpKind op);
IfElse& put_if_else(Expr& slot);
TypeCast& put_cast(Expr& slot);
Stmt& put_sub_query(Expr& slot);  // returns the statement's slot
Expr& put_detached(Expr& slot);   // returns the inner expression's slot
Expr::Array& put_array(Expr& slot);
Expr::Tuple& put_tuple(Expr& slot);
Expr::Set& put_set(Expr& slot);
ShapeExpr& put_free_object(Expr& slot);
FunctionCall& put_call(Expr& slot, std::optional<std::string> module, std::string name);
// The slot holds a call whose arguments were never read: it becomes the path
// of its name ("module::name" with a module), or the global of that name.
void call_to_path(Expr& slot);
std::string& put_global(Expr& slot, std::string name);
void put_relative(Expr& slot, PathStep::Node step);

// Statements, made in place in a statement's slot.
SelectStmt& put_select(Stmt& slot);
InsertStmt& put_insert(Stmt& slot);
UpdateStmt& put_update(Stmt& slot);
DeleteStmt& put_delete(Stmt& slot);
WithStmt& put_with(Stmt& slot);
ForStmt& put_for(Stmt& slot);
GroupStmt& put_group(Stmt& slot);
Stmt& put_analyze(Stmt& slot);  // returns the analyzed statement's slot
CteDef& add_binding(std::vector<CteDef>& list, std::string name);

// Slots in lists and optional children, made in place.
template <class T>
T& add(std::vector<T>& list);
Expr& emplace(std::optional<Box<Expr>>& child);
Expr& add_named(std::vector<NamedExpr>& list, std::string name);
TupleTypeElement& add_tuple_element(std::vector<TupleTypeElement>& list);
TypeExpr::Tuple& put_tuple_type(TypeExpr& slot);
TypeExpr& put_array_type(TypeExpr& slot);  // returns the element type's slot

}  // namespace zorva::parse::nodes
