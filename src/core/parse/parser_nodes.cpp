/*
 * Builds syntax tree nodes directly in the slot they will occupy and hands back a reference to the
 * part that is still empty, so the parser can read the next child straight into it. Wrapping
 * functions move the slot's old contents into the new node before assigning that node back to the
 * same slot, which is how chains grow to the left. The returned references point into the tree
 * being built, so they last only until the slot is replaced or the list holding the element grows.
 * The functions check no syntax and report no errors: the parser rules must call them only when
 * the slot already holds the kind of node they expect.
 */
#include "core/parse/parser_nodes.hpp"

#include <utility>

#include "core/parse/parser.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::parse::nodes {

namespace {

// Reaches a node that Expr stores behind a Box: the first dereference goes from the pointer to the
// Box, the second from the Box to the node. The slot must already hold a Box<T>, since get_if
// gives null for any other alternative.
template <class T>
T& boxed(Expr& slot) {
    return **slot.get_if<Box<T>>();
}

}  // namespace

[[gnu::noinline]] BinOp& wrap_binop(Expr& slot, BinOpKind op) {
    // The right side is complete before the assignment starts, so moving out of slot while also
    // assigning to it loses nothing. Wrapping "a" and then, once "b" is read into the right
    // operand, wrapping again gives BinOp{BinOp{a, b}, empty}, so a chain groups to the left.
    slot = Expr(BinOp{std::move(slot), op, Expr()});
    return boxed<BinOp>(slot);
}

[[gnu::noinline]] Expr& wrap_set_op(Expr& slot, TokenKind op) {
    if (op == TokenKind::Union) {
        slot = Expr(Expr::Union{std::move(slot), Expr()});
        return *slot.get_if<Expr::Union>()->right;
    }
    if (op == TokenKind::Except) {
        slot = Expr(Expr::Except{std::move(slot), Expr()});
        return *slot.get_if<Expr::Except>()->right;
    }
    // Any kind other than Union or Except ends up here, so the caller must pass only the three set
    // operators.
    slot = Expr(Expr::Intersect{std::move(slot), Expr()});
    return *slot.get_if<Expr::Intersect>()->right;
}

[[gnu::noinline]] IfElse& wrap_if_else(Expr& slot) {
    slot = Expr(IfElse{std::move(slot), Expr(), Expr()});
    return boxed<IfElse>(slot);
}

[[gnu::noinline]] Expr::TypeIs& wrap_type_is(Expr& slot) {
    slot = Expr(Expr::TypeIs{std::move(slot), TypeExpr{}});
    return *slot.get_if<Expr::TypeIs>();
}

[[gnu::noinline]] void wrap_not(Expr& slot) { slot = Expr(UnaryOp{UnaryOpKind::Not, std::move(slot)}); }

[[gnu::noinline]] ShapeExpr& wrap_shape(Expr& slot, std::uint64_t marker_offset) {
    // In "a{x}{y}" the second shape wraps the first, and parse_postfix passes both the offset of
    // "a".
    slot = Expr(ShapeExpr{std::move(slot), {}, marker_offset});
    return boxed<ShapeExpr>(slot);
}

[[gnu::noinline]] Expr& wrap_index(Expr& slot) {
    slot = Expr(Expr::Index{std::move(slot), Expr()});
    return *slot.get_if<Expr::Index>()->index;
}

[[gnu::noinline]] Expr::Slice& wrap_slice(Expr& slot, std::optional<Expr> lower) {
    // The box is filled before the slot is touched. parse_subscript passes no lower bound and
    // fills it later through the returned slice, because it wraps before it knows whether an index
    // or a slice follows.
    std::optional<Box<Expr>> lower_box;
    if (lower) lower_box.emplace(std::move(*lower));
    slot = Expr(Expr::Slice{std::move(slot), std::move(lower_box), std::nullopt});
    return *slot.get_if<Expr::Slice>();
}

[[gnu::noinline]] void wrap_tuple_index(Expr& slot, std::uint64_t index) {
    slot = Expr(Expr::TupleIndex{std::move(slot), index});
}

[[gnu::noinline]] std::string& add_step(Expr& slot, StepKind kind) {
    // For a plain name the step stays as default-constructed; the other two kinds replace its
    // alternative.
    PathStep step;
    if (kind == StepKind::LinkProp) step.node.emplace<PathStep::LinkProp>();
    else if (kind == StepKind::Backlink) step.node.emplace<PathStep::Backlink>();
    PathStep* placed;
    // An existing path grows by one step and adds no tree depth, which is why parse_postfix_step
    // skips deepen() in that case. The returned name lives inside the steps vector, so it must be
    // filled before another step is added.
    if (auto* path = slot.get_if<Path>()) {
        placed = &path->steps.emplace_back(std::move(step));
    } else if (kind == StepKind::Name) {
        slot = Expr(Expr::FieldAccess{std::move(slot), std::string()});
        return slot.get_if<Expr::FieldAccess>()->field;
    } else {
        slot = Expr(Expr::PathStepOn{std::move(slot), std::move(step)});
        placed = slot.get_if<Expr::PathStepOn>()->step.get();
    }
    return std::visit(
        [](auto& s) -> std::string& {
            if constexpr (requires { s.name; }) return s.name;
            else return s.type.name;  // not reached: no type step is made here
        },
        placed->node);
}

[[gnu::noinline]] ObjectRef& add_type_step(Expr& slot) {
    PathStep step;
    step.node.emplace<PathStep::TypeIntersection>();
    slot = Parser::extend_path(std::move(slot), std::move(step));
    // extend_path either appended to the path or put a PathStepOn over the expression, so the new
    // step is looked up in whichever of the two the slot now holds.
    PathStep& placed = slot.is<Path>() ? slot.get_if<Path>()->steps.back() : *slot.get_if<Expr::PathStepOn>()->step;
    return std::get<PathStep::TypeIntersection>(placed.node).type;
}

[[gnu::noinline]] UnaryOp& put_unary(Expr& slot, UnaryOpKind op) {
    slot = Expr(UnaryOp{op, Expr()});
    return boxed<UnaryOp>(slot);
}

[[gnu::noinline]] IfElse& put_if_else(Expr& slot) {
    slot = Expr(IfElse{});
    return boxed<IfElse>(slot);
}

[[gnu::noinline]] TypeCast& put_cast(Expr& slot) {
    slot = Expr(TypeCast{});
    return boxed<TypeCast>(slot);
}

[[gnu::noinline]] Stmt& put_sub_query(Expr& slot) {
    // The select is a placeholder that gives the Stmt a value until the parser puts the real
    // statement in the returned slot; wrap_select keeps it and fills it in.
    slot = Expr(Expr::SubQuery{Stmt(SelectStmt{})});
    return *slot.get_if<Expr::SubQuery>()->stmt;
}

[[gnu::noinline]] Expr& put_detached(Expr& slot) {
    slot = Expr(Expr::Detached{Expr()});
    return *slot.get_if<Expr::Detached>()->expr;
}

[[gnu::noinline]] Expr::Tuple& wrap_tuple(Expr& slot) {
    Expr::Tuple tuple;
    // Pushing moves the expression in, where an initializer list would copy it. For "(a, b)" this
    // makes a tuple of "a", and parse_tuple_rest adds "b"; "(a,)" stays a tuple of one.
    tuple.elements.push_back(std::move(slot));
    slot = Expr(std::move(tuple));
    return *slot.get_if<Expr::Tuple>();
}

[[gnu::noinline]] Expr::NamedTuple& wrap_named_tuple(Expr& slot) {
    // The name is taken out before the slot is overwritten, as the path that owns it goes away
    // then. parse_parens has already checked for a non-partial path of exactly one Name step,
    // which this access relies on.
    std::string first = std::move(std::get<PathStep::Name>(slot.get_if<Path>()->steps[0].node).name);
    Expr::NamedTuple tuple;
    tuple.elements.emplace_back(std::move(first), Expr());
    slot = Expr(std::move(tuple));
    return *slot.get_if<Expr::NamedTuple>();
}

[[gnu::noinline]] SelectStmt& wrap_select(Expr& slot) {
    // The old contents must leave the slot first, because put_sub_query overwrites it. For
    // "count(x filter x > 1)" the argument "x" becomes the result of a select, whose filter
    // parse_call_arg then reads.
    Expr value = std::move(slot);
    SelectStmt& select = *put_sub_query(slot).get_if<SelectStmt>();
    select.result = std::move(value);
    return select;
}

[[gnu::noinline]] void slice_to_index(Expr& slot) {
    auto& slice = *slot.get_if<Expr::Slice>();
    Expr base = std::move(*slice.expr);
    // The lower bound must be present; parse_subscript calls this only after reading it and
    // finding no ":". So "a[1]" goes from a slice of "a" with lower bound 1 to an index of "a" by
    // 1, and references to the old slice are dead afterwards.
    Expr index = std::move(**slice.lower);
    slot = Expr(Expr::Index{std::move(base), std::move(index)});
}

[[gnu::noinline]] void put_literal(Expr& slot, Token& token) {
    if (token.kind == TokenKind::Decimal) {
        // A decimal literal is its text cast to std::decimal.
        TypeCast& cast = put_cast(slot);
        // Moving the text out leaves the token without its payload, so a token can be turned into
        // a literal only once.
        cast.expr.node.emplace<Literal>().value.emplace<std::string>(std::move(token.text));
        auto& ty = cast.ty.node.emplace<TypeExpr::Named>();
        ty.module = "std";
        ty.name = "decimal";
        return;
    }
    Literal::Value& value = slot.node.emplace<Literal>().value;
    switch (token.kind) {
        case TokenKind::True: value.emplace<bool>(true); return;
        case TokenKind::False: value.emplace<bool>(false); return;
        case TokenKind::Int: value.emplace<std::int64_t>(token.int_value); return;
        case TokenKind::Float: value.emplace<double>(token.float_value); return;
        default: value.emplace<std::string>(std::move(token.text)); return;
    }
}

[[gnu::noinline]] Expr::Array& put_array(Expr& slot) {
    slot = Expr(Expr::Array{});
    return *slot.get_if<Expr::Array>();
}

[[gnu::noinline]] Expr::Tuple& put_tuple(Expr& slot) {
    slot = Expr(Expr::Tuple{});
    return *slot.get_if<Expr::Tuple>();
}

[[gnu::noinline]] std::string& put_global(Expr& slot, std::string name) {
    slot = Expr(Expr::Global{std::move(name)});
    return slot.get_if<Expr::Global>()->name;
}

[[gnu::noinline]] void call_to_path(Expr& slot) {
    FunctionCall& call = *slot.get_if<FunctionCall>();
    // The name is built in a local because the call that owns it is destroyed when the slot
    // becomes a path. References the caller holds to that call are invalid from then on.
    std::string name = call.module ? schema::qualified_name(*call.module, call.name) : std::move(call.name);
    slot = Expr(Path::absolute(std::move(name)));
}

[[gnu::noinline]] Expr::Set& put_set(Expr& slot) {
    slot = Expr(Expr::Set{});
    return *slot.get_if<Expr::Set>();
}

[[gnu::noinline]] ShapeExpr& put_free_object(Expr& slot) {
    slot = Expr(ShapeExpr{std::nullopt, {}, std::nullopt});
    return boxed<ShapeExpr>(slot);
}

[[gnu::noinline]] FunctionCall& put_call(Expr& slot, std::optional<std::string> module, std::string name) {
    slot = Expr(FunctionCall{std::move(module), std::move(name), {}, {}});
    return *slot.get_if<FunctionCall>();
}

[[gnu::noinline]] void put_relative(Expr& slot, PathStep::Node step) {
    Path p;
    p.steps.push_back(PathStep{std::move(step)});
    // Marks the path as starting from the current subject. parse_parens also tests this flag, so
    // "(.a := 1)" is not taken for a named tuple.
    p.partial = true;
    slot = Expr(std::move(p));
}

[[gnu::noinline]] Expr& emplace(std::optional<Box<Expr>>& child) {
    child.emplace(Expr());
    return **child;
}

[[gnu::noinline]] Expr& add_named(std::vector<NamedExpr>& list, std::string name) {
    return list.emplace_back(std::move(name), Expr()).second;
}

[[gnu::noinline]] TupleTypeElement& add_tuple_element(std::vector<TupleTypeElement>& list) {
    // The type's box is made at once, so parse_tuple_type can parse into it directly; the name
    // stays empty unless "name:" is found.
    return list.emplace_back(TupleTypeElement{std::nullopt, Box<TypeExpr>::make()});
}

[[gnu::noinline]] TypeExpr::Tuple& put_tuple_type(TypeExpr& slot) { return slot.node.emplace<TypeExpr::Tuple>(); }

[[gnu::noinline]] TypeExpr& put_array_type(TypeExpr& slot) {
    return *slot.node.emplace<TypeExpr::Array>(TypeExpr::Array{Box<TypeExpr>::make()}).element;
}

[[gnu::noinline]] SelectStmt& put_select(Stmt& slot) { return slot.node.emplace<SelectStmt>(); }
[[gnu::noinline]] InsertStmt& put_insert(Stmt& slot) { return slot.node.emplace<InsertStmt>(); }
[[gnu::noinline]] UpdateStmt& put_update(Stmt& slot) { return slot.node.emplace<UpdateStmt>(); }
[[gnu::noinline]] DeleteStmt& put_delete(Stmt& slot) { return slot.node.emplace<DeleteStmt>(); }
[[gnu::noinline]] GroupStmt& put_group(Stmt& slot) { return slot.node.emplace<GroupStmt>(); }

[[gnu::noinline]] WithStmt& put_with(Stmt& slot) {
    return slot.node.emplace<WithStmt>(WithStmt{{}, Stmt(SelectStmt{})});
}

[[gnu::noinline]] ForStmt& put_for(Stmt& slot) {
    // Stmt(SelectStmt{}) only fills the body's place, as in put_with and put_analyze, until a
    // statement is put in that slot.
    return slot.node.emplace<ForStmt>(ForStmt{{}, false, Expr(), Stmt(SelectStmt{})});
}

[[gnu::noinline]] Stmt& put_analyze(Stmt& slot) {
    return *slot.node.emplace<Stmt::Analyze>(Stmt::Analyze{Stmt(SelectStmt{})}).stmt;
}

[[gnu::noinline]] CteDef& add_binding(std::vector<CteDef>& list, std::string name) {
    return list.emplace_back(CteDef{std::move(name), Expr()});
}

// The header only declares this template, so the instantiations below are what other source files
// link against. Using it with another element type needs a further line there.
template <class T>
[[gnu::noinline]] T& add(std::vector<T>& list) {
    return list.emplace_back();
}

template Expr& add(std::vector<Expr>&);
template ShapeElement& add(std::vector<ShapeElement>&);
template SortExpr& add(std::vector<SortExpr>&);

}  // namespace zorva::parse::nodes
