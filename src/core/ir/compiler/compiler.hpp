#pragma once
// The query compiler: one mutable Compiler per compile call, turning a syntax
// tree into the intermediate representation. Its operations are spread over
// one file per construct under expr/, path/, read/ and stmt/; the declarations
// below are grouped the same way. README.md beside this file gives the
// conventions (failure, declining, dispatch, scopes, where helpers go).
//
// Only the compile entry (compile.hpp) is meant for the rest of the system;
// this header is for the construct files and the compiler's own tests.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/error/vexl_error.hpp"
#include "core/ir/compiler/compile_output.hpp"
#include "core/ir/compiler/debug_switches.hpp"
#include "core/ir/compiler/expr_context.hpp"
#include "core/ir/compiler/failure.hpp"
#include "core/ir/compiler/name_map.hpp"
#include "core/ir/compiler/scope.hpp"
#include "core/ir/ir.hpp"
#include "core/parse/ast.hpp"

namespace zorva::schema {
struct SchemaDescriptor;
struct TypeDescriptor;
struct EnumDescriptor;
struct ScalarDescriptor;
struct NamedTupleDescriptor;
struct TupleMemberDescriptor;
struct PropertyDescriptor;
struct LinkDescriptor;
struct ComputedDescriptor;
struct MultiLinkDescriptor;
struct FunctionDescriptor;
}  // namespace zorva::schema

namespace zorva::stdlib {
struct FnDescriptor;
}

namespace zorva::compiler {

// One enclosing select over an object type, for `Type.pointer` references.
struct SelectAnchor {
    std::string type_name;       // the type's bare name
    std::string qualified_name;  // "module::Name"
    std::string alias;           // the SQL alias of the select's row
    // While an inherited computed pointer compiles: the declaring ancestor's bare
    // and qualified names, which the anchor answers to as well.
    std::optional<std::pair<std::string, std::string>> declaring;
    bool detached = false;
    // The row of a statement that ranges over every object of the type: a path
    // from the type's name reads that row wherever it stands, inside an
    // aggregate or a function's argument too.
    bool ranging = false;

    // Whether `name`, byte for byte, is the anchored type's bare or qualified
    // name, or the declaring type's (path/anchors.cpp).
    bool answers_to(std::string_view name) const noexcept;
};

// Reads of a junction table redirected to the rows a statement adds to it.
struct JunctionReadOverride {
    // The junction as the statement leaves it; none when no one junction tells
    // (two statements of a union that both replace the links, or both make
    // their targets).
    std::optional<ir::IrSource::From> junction;
    std::vector<std::string> values_ctes;  // the CTEs the targets made by the statement came from
    bool values_ctes_only = false;         // and whether every target came from one of them
    // The CTEs of the statements that write it: a read of the junction makes
    // their link writes hand on the rows they add (`CteFacts::read_back`).
    std::vector<std::string> read_back;
};

// Junctions a statement writes, each under the junction a read of it takes.
using JunctionOverrides = std::vector<std::pair<ir::IrSource::From, JunctionReadOverride>>;

// The rows of statements that write, as a read from one of them takes them: the
// row itself as the statement returned it, and the object a single link holds
// from the CTE of the nested statement that made it.
struct WrittenRows {
    std::string type_name;  // the qualified type they are read as
    // Foreign-key column -> the steps of the rows made for it.
    NameMap<std::vector<std::string>> made_by_key;
    // The rows read are those statements' alone (not also a table's, in a union).
    bool written_only = true;
    // How many statements wrote them: in a union, a key one operand's nested
    // statement made may be, in another operand's rows, a key of the table's.
    std::size_t statements = 1;
    // The steps holding the rows an insert or an update of one table wrote, with
    // that table's type: a read of the type's own columns (`[is Post].views`)
    // takes them there, as the table shows them before the statement.
    std::vector<std::pair<std::string, std::string>> rows_steps{};
};

// ----------------------------------------------------------------------------
// Values handed between the path and read constructs.

// A link property scope: the link's through type name and the SQL alias of its
// junction row; none for a link without a through type.
using LinkPropScope = std::optional<std::pair<std::string, std::string>>;

// An assertion lifted out of a shape element's value: the call (for its name
// and message), the value it asserts, and that value without the enclosing
// sub-select's offset and limit when it has either.
struct AssertedValue {
    parse::FunctionCall call;
    parse::Expr inner;
    std::optional<parse::Expr> inner_unpaged;
};

// The compiled clauses of a select, a path step or a link.
struct PathModifiers {
    std::optional<ir::IrExpr> filter;
    std::vector<ir::IrSort> order_by;
    std::optional<ir::IrExpr> offset;
    std::optional<ir::IrExpr> limit;
};

// Where a link keeps its pairs of ids.
struct JunctionInfo {
    std::string table;  // own junction "{}.{}" or the through type's table, as a write names it
    std::string module;
    std::string source_col;  // holds the owner's id
    std::string target_col;  // holds the target's id
    const schema::TypeDescriptor* through = nullptr;
    // Where a read takes the pairs: the table, the tables of the owner and its
    // subtypes, or either as a statement leaves it.
    ir::IrSource::From rows;
    std::string link;  // the link's name
};

// The form of a select statement (stmt/select_form.hpp).
enum class SelectForm : std::uint8_t;

// What a comparison of one value with a set gives where that value is missing.
enum class MissingValue : std::uint8_t {
    NoAnswer,  // no value, as an operator over an empty value gives
    DropsRow,  // the comparison is a condition of a filter: no value and false both drop the row
    IsFalse,   // a test inside an existence test: a missing value is no row found
};

struct WalkCombinations;

// The comparison the end of a path must satisfy.
struct PathComparison {
    ir::IrExpr value;  // the other side, compiled
    ir::BinOpKind op = ir::BinOpKind::Eq;
    bool swapped = false;  // the path was the right operand
    // The operator as written, when `op` is the one each value of a set is
    // compared with instead (`=` for `!=`): the one messages name.
    std::optional<ir::BinOpKind> written = std::nullopt;
};

// A relative path through single links kept as columns, multi-links however
// declared and narrowed backlinks, each to a type read from its own table or as the
// one relation of the tables its objects are kept in (an abstract type's
// implementors'), a link's targets possibly narrowed to a subtype's own rows,
// ending on a property or on the last link's objects (path/link_chain.cpp).
struct LinkChain {
    struct Level {
        const schema::LinkDescriptor* link = nullptr;  // none: a multi-link, through `junction`
        std::optional<JunctionInfo> junction;
        const schema::TypeDescriptor* target = nullptr;
        // A backlink (`.<wishlist[is Member]`): `target` owns the link, which names the
        // object before it.
        bool backward = false;
        // A forward link narrowed by `[is T]` (`.event[is Concert]`): `target` is T, whose
        // own rows are the objects the level reaches, so its row is read even where the
        // link's column would name the object.
        bool narrowed = false;
    };
    std::vector<Level> links;
    const schema::PropertyDescriptor* property = nullptr;  // of the last target; none: the objects
};

// Where a chain's test ends: the last target's row, the property's column there
// (none for a chain to objects), and the link properties a clause there reads,
// as the walk of the same path would give them.
struct LinkChainEnd {
    ExprContext at;
    std::optional<ir::IrExpr> column;
    std::optional<LinkPropScope> link_props;
};

// A walk from the current row: the absolute path it reads, rooted at the row's own
// type, or at the object of its first link where `column`, the row's column of
// that link, names it.
struct RowWalk {
    parse::Path path;
    std::optional<std::string> column;
    bool present = false;  // the column always names a row (ir::IrPathSelect::keyed_row_present)
};

// What a walk over the schema alone reached.
struct PathWalk {
    bool many = false;  // some step may yield several objects
    const schema::TypeDescriptor* reached = nullptr;  // none: not an object type
};

// The path a computed pointer's expression reads from, borrowed from it.
struct PointerSubject {
    const parse::Path* path = nullptr;
    std::span<const parse::ShapeElement> elements;  // written on the subject
    const parse::SelectStmt* select = nullptr;      // the select around it, if any
};

// A select subject split into its parts, borrowed from the subject.
struct SubjectParts {
    std::string type_name;
    std::span<const parse::ShapeElement> elements;
    const parse::Stmt* dml = nullptr;    // a sub-query insert, update or delete
    std::optional<std::string> binding;  // a with-binding of object rows
};

// The rows an update or a delete writes: its target type, the target under its
// alias, and the filter that picks the rows.
struct DmlRows {
    const schema::TypeDescriptor* type = nullptr;
    ir::IrSource target;
    std::optional<ir::IrExpr> filter;
};

// A pointer an insert assigns and the value compiled for it, borrowed.
struct AssignedValue {
    std::string pointer;
    const ir::IrExpr* value = nullptr;
};

// A call of a schema function with the shape its objects are read with,
// borrowed from the expression.
struct ObjectCall {
    const parse::FunctionCall* call = nullptr;
    std::span<const parse::ShapeElement> elements;
};

// The type a search reads, from its first argument: the type, its qualified
// name, and the filter of a sub-select subject, borrowed from the call.
struct SearchSubject {
    const schema::TypeDescriptor* type = nullptr;
    std::string qualified;
    const parse::Expr* inner_filter = nullptr;
};

// The rows a search reads and the clauses of its select: the found object's
// shape, the sub-select's filter AND the select's, the direction of the order
// by the search's measure, the page.
struct SearchRows {
    ir::IrSource source;
    std::vector<ir::IrShapePointer> object_shape;
    std::optional<ir::IrExpr> filter;
    std::optional<ir::IrSortDir> direction;
    std::optional<ir::IrExpr> offset;
    std::optional<ir::IrExpr> limit;
};

// What one operand of a statement's conditional is: one value (or none), a
// set of several values, or a set of objects.
enum class ValueSetLeaf : std::uint8_t { One, Values, Objects };

class Compiler {
public:
    // A fresh compiler for one call; nothing is shared with any other call.
    static Compiler with_config(const schema::SchemaDescriptor& schema, bool allow_user_specified_id);

    Compiler(Compiler&&) noexcept = default;
    Compiler(const Compiler&) = delete;
    Compiler& operator=(const Compiler&) = delete;
    Compiler& operator=(Compiler&&) = delete;

    // ------------------------------------------------------------------------
    // Errors and shared small operations (compiler.cpp)

    // A type error: the message, no position.
    static error::VexlError type_err(std::string message);
    // A fresh row alias "t{}" from alias_counter.
    std::string fresh_alias();
    // A scope for the names a construct binds, closed when the guard goes.
    Scopes::Guard open_scope() { return Scopes::Guard(scopes); }
    // Binds `name` in the innermost scope open: an entry binds, before it
    // compiles, into the outermost, which lasts as long as the compile.
    void bind(std::string_view name, Binding binding);
    // The entries of the schema's own function bodies, trigger handlers and
    // rewrites: globals are read from the body's JSON argument; `globals`, when
    // given, are the schema's functions that take it.
    void enter_function_body(const std::set<std::string, std::less<>>* globals = nullptr);
    // What the compile has collected to hand on so far; moving all of it out,
    // or the CTEs created so far alone (the reader of them goes after them).
    const CompileOutput& collected() const noexcept { return output; }
    CompileOutput take_collected() noexcept { return std::exchange(output, {}); }
    std::vector<ir::IrCteDef> take_ctes() noexcept { return std::exchange(output.cte_defs, {}); }

    // ------------------------------------------------------------------------
    // expr/: expressions

    // The one entry of the expression compiler (expr/dispatch.cpp).
    ir::IrExpr compile_expr_ctx(const parse::Expr& expr, ExprContext ctx);
    // A link property, type intersection or backlink walked off an expression.
    ir::IrExpr compile_step_on(const parse::Expr& expr, const ExprContext& ctx);
    // Each element in source order; the first failure ends the list.
    std::vector<ir::IrExpr> compile_expr_list(const std::vector<parse::Expr>& exprs, ExprContext ctx);
    // expr/lookup.cpp: schema items by bare or qualified name, first match in
    // schema order.
    const schema::TypeDescriptor& resolve_type(std::string_view name);
    const schema::EnumDescriptor* resolve_enum(std::string_view name) const;
    const schema::ScalarDescriptor* resolve_scalar(std::string_view name) const;
    const schema::NamedTupleDescriptor* resolve_named_tuple(std::string_view name) const;
    // A type's own pointer of that name (nothing inherited), or none.
    const schema::PropertyDescriptor* resolve_property(const schema::TypeDescriptor& type, std::string_view name) const;
    const schema::LinkDescriptor* resolve_link(const schema::TypeDescriptor& type, std::string_view name) const;
    const schema::MultiLinkDescriptor* resolve_multilink(const schema::TypeDescriptor& type, std::string_view name) const;
    // The first schema function returning objects that the call names.
    const schema::FunctionDescriptor* resolve_object_fn(const parse::FunctionCall& call) const;
    // A bare name bound by the statement (loop variable, with-binding, bound
    // value), as a value; none when the name is no binding.
    std::optional<ir::IrExpr> resolve_name_ref(std::string_view name);
    // A read of the with-binding `name` compiled into a CTE.
    ir::IrExpr cte_binding_ref(std::string_view name, const Binding::Cte& bound);
    // expr/enum_access.cpp: `Enum.Member`.
    ir::IrExpr compile_enum_access(std::string_view type_name, std::string_view member);
    // expr/field_err.cpp: the error for a pointer the object type (`module::Name`)
    // does not have, with a suggestion of a close name.
    error::VexlError field_err(std::string_view field, std::string_view type_name) const;
    std::optional<std::string> suggest_pointer_name(std::string_view field, std::string_view type_name) const;
    // expr/type_names.cpp: a type as messages print it.
    std::string type_expr_to_display_str(const parse::TypeExpr& type) const;
    // expr/binop.cpp: binary operators with their type check.
    ir::IrExpr compile_binop(const parse::BinOp& binop, const ExprContext& ctx);
    ir::IrExpr start_binop_chain(const parse::BinOp& binop, const ExprContext& ctx,
                                 std::vector<const parse::BinOp*>& pending);
    std::optional<ir::IrExpr> try_compile_binop_form(const parse::BinOp& binop, ExprContext ctx);
    void apply_binop_right(const parse::BinOp& binop, ir::IrExpr& left, const ExprContext& ctx,
                           std::optional<bool> left_rows);
    // Replaces `left` with the operator over it and `right`; `left_rows`, where
    // known, says whether the left operand holds a call that gives rows.
    void compile_binop_operands(const parse::BinOp& binop, ir::IrExpr& left, ir::IrExpr& right, const ExprContext& ctx,
                                std::optional<bool> left_rows = std::nullopt);
    std::optional<ir::IrExpr> try_elementwise_in(const parse::BinOp& binop, ExprContext ctx);
    // The answers of `in` over a walk of several values, where no answer per
    // value is due: whether one of them holds.
    ir::IrExpr membership_of_some_value(const parse::BinOp& binop, ir::IrExpr answers, const ExprContext& ctx);
    // `N in R` over every object of the set N: one result per object.
    ir::IrExpr membership_of_every_object(const ShapeScope& shape_scope, const parse::BinOp& binop,
                                          const std::string& set_name);
    bool coalesce_reads_objects(const schema::TypeDescriptor& subject, const std::vector<const parse::Path*>& branches);
    bool relative_paths_read_objects(const schema::TypeDescriptor& subject,
                                     const std::vector<const parse::Path*>& branches);
    // (left, right, whether a tuple-valued property took part).
    std::tuple<ir::IrExpr, ir::IrExpr, bool> reconcile_tuple_comparison(ir::IrExpr left, ir::IrExpr right,
                                                                        const schema::TypeDescriptor* subject);
    // expr/filter.cpp: a filter's condition, its comparisons marked as conditions.
    ir::IrExpr compile_filter(const parse::Expr& filter, const ExprContext& ctx);
    // expr/unary.cpp
    ir::IrExpr compile_unary_op(const parse::UnaryOp& unary, const ExprContext& ctx);
    ir::IrExpr compile_distinct(const parse::Expr& operand, const ExprContext& ctx);
    // `not` or unary minus of each value of a set.
    ir::IrExpr negate_each(parse::UnaryOpKind op, ir::IrExpr values);
    // expr/comparison.cpp: the comparison at the end of a path, or the test
    // that the path reaches a value when there is none.
    ir::IrExpr apply_comparison(ir::IrExpr expr, std::optional<PathComparison> comparison);
    // Whether the expression holds the rows of a set (a select read as an
    // array, a with-binding that may hold several rows).
    bool is_set_expr(const ir::IrExpr& expr) const;
    // `in` over one value (no array, no set) is PostgreSQL's `=`, `not in` its
    // `<>`: ANY and ALL take only arrays. Any other operator unchanged.
    parse::BinOpKind membership_op(parse::BinOpKind op, const ir::IrExpr& right) const;
    // `left op right`, either operand possibly a set of values: the one place
    // where the rule of set_values.hpp is written out over arrays, `missing`
    // telling what a missing one value compared with a set gives.
    ir::IrExpr compare_values(ir::IrExpr left, parse::BinOpKind op, ir::IrExpr right,
                              MissingValue missing = MissingValue::NoAnswer);
    // `test` of `value` against a set, as `missing` wants it where the value is
    // missing; `negated`: the test holds where no value of the set meets it.
    ir::IrExpr guard_missing(const ir::IrExpr& value, ir::IrExpr test, MissingValue missing, bool negated) const;
    // The test `some` of a path's values against `compared`, finished for the
    // comparison's operator: `?=` and `?!=` (`coalesce_eq`) take a missing value
    // as a value, with no guard, and a path that reaches nothing equals a
    // missing value alone; any other operator is guarded by guard_missing.
    ir::IrExpr finish_path_comparison(const ShapeScope& shape_scope, const parse::Path& path,
                                      const schema::TypeDescriptor& subject, std::string_view alias,
                                      const parse::BinOp& comparison, const ir::IrExpr& compared, bool value_is_set,
                                      bool coalesce_eq, bool negated, ir::IrExpr some);
    // Whether a column read off a row holds a value in every row.
    bool is_required_column(const ir::IrExpr::ColumnRef& column) const;
    // What a missing value compared with a set gives in this comparison: it
    // stands as a filter's condition or not.
    MissingValue missing_value(const parse::BinOp& comparison) const;
    // The operand type check of an operator, by the types of its operands'
    // values; `written` names the operator in the message.
    void check_operand_types(parse::BinOpKind written, const ir::IrExpr& left, const ir::IrExpr& right) const;
    // expr/per_value.cpp: `build` over operands any of which may be a set of
    // values: one result per combination of their values, itself a set; over
    // operands of one value each, `build` of them.
    using ValueBuilder = std::function<ir::IrExpr(std::vector<ir::IrExpr>)>;
    ir::IrExpr per_value(std::vector<ir::IrExpr> operands, const ValueBuilder& build);
    // The same over one or two operands, moved in: a braced list would copy
    // them, and a left operand may be the whole chain of operators before it.
    ir::IrExpr per_value(ir::IrExpr operand, const ValueBuilder& build);
    ir::IrExpr per_value(ir::IrExpr left, ir::IrExpr right, const ValueBuilder& build);
    // The rows of a set-returning call as a set of values (an array of them),
    // for where one value per object or per aggregate is wanted.
    ir::IrExpr rows_as_set(ir::IrExpr rows);
    // One value as a set of at most one element (none when it is null).
    ir::IrExpr value_as_set(ir::IrExpr value);
    // The rows of set-returning calls among a tuple's elements (a tuple's
    // inside it too) as sets, each element one value of its set: the tuple is
    // then one per combination of their values.
    void tuple_rows_as_sets(ir::IrExpr& tuple);
    // expr/dispatch.cpp
    ir::IrExpr compile_if_else(const parse::IfElse& if_else, const ExprContext& ctx);
    // `slot = compile_expr_ctx(expr, ctx)`, with the compiled value's temporary
    // in a frame of its own.
    void compile_into(ir::IrExpr& slot, const parse::Expr& expr, const ExprContext& ctx);
    ir::IrExpr compile_detached(const parse::Expr& operand, const ExprContext& ctx);
    // expr/literal.cpp
    ir::IrExpr compile_literal(const parse::Literal& literal);
    ir::IrExpr compile_parameter(const parse::Expr::Parameter& parameter);
    // The position of a query parameter, listed on first use.
    std::uint64_t param_index(std::string_view name);
    // expr/collections.cpp: tuples, arrays, sets, set operations, shapes as values.
    ir::IrExpr compile_tuple(const parse::Expr::Tuple& tuple, const ExprContext& ctx);
    ir::IrExpr compile_named_tuple(const parse::Expr::NamedTuple& tuple, const ExprContext& ctx);
    ir::IrExpr compile_array(const parse::Expr::Array& array, const ExprContext& ctx);
    // An array literal's element as one value, a tuple's elements inside it too.
    ir::IrExpr array_element(ir::IrExpr element) const;
    // A statement's array literal's element that is a set (a tuple of one
    // too) as the rows of its values: one array per value.
    ir::IrExpr array_element_rows(ir::IrExpr element);
    ir::IrExpr compile_set(const parse::Expr::Set& set, const ExprContext& ctx);
    ir::IrExpr compile_set_op(ir::SetOpKind op, const parse::Expr& left, const parse::Expr& right,
                              const ExprContext& ctx);
    ir::IrExpr compile_shape_expr(const parse::ShapeExpr& shape, const ExprContext& ctx);
    ir::IrExpr compile_free_object_value(const parse::ShapeExpr& shape, const ExprContext& ctx);
    ir::IrExpr compile_value_binding_shape(const std::string& binding, const parse::ShapeExpr& shape,
                                           const ExprContext& ctx);
    ir::IrExpr present_when_complete(ir::IrExpr built) const;
    // A tuple one of whose elements is a set of values, as the set of its
    // tuples: one per combination of values, none where a set is empty.
    ir::IrExpr tuples_of_sets(ir::IrExpr tuple);
    // `build` over the operands, where the tuples among them hold sets (a tuple
    // inside them too): the set of its results for each combination of the
    // values of all those sets.
    ir::IrExpr per_value_of_tuples(std::vector<ir::IrExpr> operands, const ValueBuilder& build);
    // The condition that every element that may be missing is there; none when none may be.
    std::optional<ir::IrExpr> elements_present(std::span<const ir::IrExpr> elements) const;
    std::optional<ir::IrExpr> try_compile_relative_paths_shape(const parse::ShapeExpr& shape, const ExprContext& ctx);
    // expr/access.cpp: indexing, slicing, fields and tuple positions.
    bool is_json_container(const parse::Expr& written, const ir::IrExpr& compiled) const;
    ir::IrExpr compile_index(const parse::Expr::Index& index, const ExprContext& ctx);
    ir::IrExpr compile_slice(const parse::Expr::Slice& slice, const ExprContext& ctx);
    ir::IrExpr compile_field_access(const parse::Expr::FieldAccess& access, const ExprContext& ctx);
    ir::IrExpr compile_tuple_index(const parse::Expr::TupleIndex& access, const ExprContext& ctx);
    ir::IrExpr as_declared_member(ir::IrExpr read, const parse::TypeExpr* type);
    // The element `at` of a tuple literal, there only where every other
    // element is (the tuple has no value where one has none).
    ir::IrExpr tuple_literal_element(std::span<const parse::Expr* const> elements, std::size_t at,
                                     const ExprContext& ctx);
    // expr/type_is.cpp: `x is T`. With `as_set`, an operand that stands for
    // every object of a type gives one boolean per object.
    ir::IrExpr compile_type_is(const parse::Expr::TypeIs& type_is, const ExprContext& ctx);
    ir::IrExpr compile_type_is_set(const parse::Expr& operand, const parse::TypeExpr& type, const ExprContext& ctx);
    ir::IrExpr compile_type_is_inner(const ShapeScope& shape_scope, const parse::Expr& operand,
                                     const parse::TypeExpr& type,
                                     const schema::TypeDescriptor& subject, std::string_view alias, bool as_set);
    ir::IrExpr type_check_bool_expr(std::string_view name, std::string_view target,
                                    const schema::TypeDescriptor& type, std::string_view alias) const;
    ir::IrExpr compile_path_type_is(const parse::Path& path, const parse::TypeExpr& type, const ExprContext& ctx);
    // `.link is T` standing as a condition of a filter, the link a column to a
    // type read through several tables: whether a table of T holds the row it
    // names; none for any other test.
    std::optional<ir::IrExpr> try_link_type_is(const parse::Expr::TypeIs& type_is, const ExprContext& ctx);
    // The concrete types that are or implement the type, in schema order.
    std::vector<std::string> concrete_implementors(std::string_view qualified_name) const;
    // expr/cast.cpp
    ir::IrExpr compile_type_cast(const parse::TypeCast& cast, const ExprContext& ctx);
    std::optional<ir::IrExpr> try_compile_cast_form(const parse::TypeCast& cast, const ExprContext& ctx);
    std::optional<ir::IrExpr> try_compile_array_literal_cast_ctx(const parse::TypeExpr& element_type,
                                                                 const parse::Expr& operand, const ExprContext& ctx);
    ir::IrExpr compile_cast_operand(const parse::TypeCast& cast, const ExprContext& ctx);
    // Replaces the compiled operand with the cast of it.
    void cast_compiled_operand(const ShapeScope& shape_scope, const parse::TypeCast& cast, ir::IrExpr& value);
    std::string resolve_cast_pg_type(const parse::TypeExpr& type);
    // A free select whose result is a cast, typed `pg_type` by the caller.
    ir::IrStmt scalar_cast_free_select(const ShapeScope& shape_scope, const parse::TypeCast& cast, std::string pg_type,
                                       bool distinct);
    // expr/tuple.cpp: tuple layouts, tuple literals as rows, tuple-typed parameters.
    sql::JsonMember tuple_member_to_json_member(const schema::TupleMemberDescriptor& member) const;
    sql::JsonMember ast_tuple_element_to_json_member(const parse::TupleTypeElement& element) const;
    std::optional<ir::TupleCastShape> resolve_tuple_cast_shape(const parse::TypeExpr& type) const;
    std::optional<std::vector<schema::TupleMemberDescriptor>> property_tuple_members(
        const schema::PropertyDescriptor& property) const;
    std::optional<std::vector<schema::TupleMemberDescriptor>> tuple_member_members(
        const schema::TupleMemberDescriptor& member) const;
    std::optional<std::string> tuple_member_pg_type(const schema::TupleMemberDescriptor& member) const;
    // The named tuple whose values a value type ("__nt__:module::Name") holds one
    // of; none for an array of them or any other type.
    const schema::NamedTupleDescriptor* named_tuple_of_value(std::string_view pg_type) const;
    // The quoted composite type the schema derives for an anonymous tuple type
    // with these member names and types, if any.
    std::optional<std::string> declared_structural_composite(const parse::TypeExpr& type);
    std::optional<ir::IrExpr> try_compile_tuple_literal_cast_ctx(const std::vector<parse::TupleTypeElement>& elements,
                                                                 const parse::Expr& operand, const ExprContext& ctx);
    ir::IrExpr compile_tuple_element_cast_ctx(const parse::TypeExpr& type, const parse::Expr& operand,
                                              const ExprContext& ctx);
    // Records the binding of a tuple-typed parameter in output.param_tuple_types.
    ir::IrExpr tuple_cast(ir::IrExpr value, std::string pg_type, std::optional<ir::TupleCastShape> shape,
                          const parse::TypeExpr& type);
    void refuse_unbindable_tuple_param(const parse::TypeExpr& type, const ir::IrExpr& value);
    std::optional<ir::IrExpr> tuple_literal_as_row(const ir::IrExpr& value,
                                                   const std::vector<schema::TupleMemberDescriptor>& members,
                                                   const std::string& composite, std::string_view module) const;
    // Every row in the expression in its JSON form.
    static ir::IrExpr as_jsonb_tuple(ir::IrExpr expr);
    // expr/call.cpp: a call, first offered to the forms compiled in place, in
    // their order; expr/quantifier.cpp and expr/aggregate.cpp hold two of them.
    ir::IrExpr compile_function_call(const parse::FunctionCall& call, const ExprContext& ctx);
    std::optional<ir::IrExpr> try_compile_special_call(const parse::FunctionCall& call, const ExprContext& ctx);
    ir::IrExpr compile_assert_over_subselect(const parse::FunctionCall& call, const ExprContext& ctx);
    ir::IrExpr compile_assert_over_value(const parse::FunctionCall& call, const ExprContext& ctx, bool as_set);
    // The compiled `message` argument of an assertion; none without one.
    std::optional<ir::IrExpr> assert_message(const parse::FunctionCall& call, ExprContext ctx);
    std::optional<ir::IrExpr> try_contains_over_multilink(const parse::FunctionCall& call, const ExprContext& ctx);
    std::optional<ir::IrExpr> try_aggregate_over_set_literal(const parse::FunctionCall& call, const ExprContext& ctx);
    ir::IrExpr set_operand_rows(const parse::Expr& operand, const ExprContext& ctx);
    ir::IrExpr compile_general_call(const parse::FunctionCall& call, const ExprContext& ctx);
    ir::IrExpr compile_call_args_resolved(const parse::FunctionCall& call, const ExprContext& ctx);
    std::optional<ir::IrExpr> try_quantifier_form(const parse::FunctionCall& call, const ExprContext& ctx);
    // any(A op B) and all(A op B) with A and B both sets of their own: the
    // comparison over every pair of their values; none where a side is not
    // read as an array of plain values.
    std::optional<ir::IrExpr> quantifier_over_pairs(bool any, const parse::BinOp& comparison, const ExprContext& ctx);
    ir::IrExpr quantifier_over_unpacked(bool any, const parse::Expr& array, const parse::BinOp& comparison,
                                        const ExprContext& ctx);
    // expr/quantified_walks.cpp: an expression that reads walks from the
    // object, `least_walks` of them at least and one through a multi-valued
    // step, read per combination of their elements (a truth value per
    // combination for a `condition`); none for any other expression, and for a
    // type test of a walk's objects.
    std::optional<WalkCombinations> walk_combinations(const parse::Expr& expr, const ExprContext& ctx,
                                                      std::size_t least_walks, bool condition);
    // any(C) and all(C) over such a condition: some combination passes, none fails.
    std::optional<ir::IrExpr> try_quantifier_over_walks(bool any, const parse::Expr& condition, const ExprContext& ctx);
    // Whether such an expression has a value for the object: some combination
    // gives one (the existence test of `exists` for any other expression).
    ir::IrExpr walk_values_exist(const parse::Expr& expr, const ExprContext& ctx);
    ir::IrExpr combinations_have_value(WalkCombinations combinations);
    // expr/quantified_choice.cpp: an aggregate (any(…) and all(…) too) over a
    // conditional or `??` the object chooses by, one of whose operands reads a
    // multi-valued walk: the aggregate of the chosen operand, for each object;
    // none where the argument holds no such choice, and, for an aggregate
    // other than any and all, where no operand chosen is a test of a walk.
    std::optional<ir::IrExpr> try_aggregate_over_choice(const parse::FunctionCall& call, const ExprContext& ctx);
    // `exists` of such a choice, or of a test of a walk: whether the chosen
    // operand, or the test, answers for some value; none for anything else.
    std::optional<ir::IrExpr> try_values_exist(const parse::Expr& operand, const ExprContext& ctx);
    std::optional<ir::IrExpr> try_one_arg_aggregate(const parse::FunctionCall& call, const ExprContext& ctx);
    ir::IrExpr aggregate_over_shape_field(const ShapeScope& shape_scope, const parse::FunctionCall& call,
                                          ir::IrPathSelect walk);
    std::optional<ir::IrExpr> try_aggregate_over_set_op(const parse::FunctionCall& call, const ExprContext& ctx);
    std::optional<ir::IrExpr> try_bound_aggregate(const parse::FunctionCall& call, const ExprContext& ctx);
    std::optional<ir::IrExpr> aggregate_over_subselect(std::string_view name, std::string_view sql_name,
                                                       const parse::Stmt& statement, const ExprContext& ctx);
    ir::IrExpr aggregate_over_path_rows(std::string_view name, std::string_view sql_name, ir::IrPathSelect&& path);
    ir::IrExpr aggregate_over_walk(const parse::FunctionCall& call, const parse::Path& path, const ExprContext& ctx);
    std::optional<ir::IrExpr> aggregate_through_root(const ShapeScope& shape_scope, const parse::FunctionCall& call);
    std::optional<ir::IrExpr> try_free_aggregate(const ShapeScope& shape_scope, const parse::FunctionCall& call);
    bool names_schema_type(const parse::Expr& expr) const;
    bool selects_objects(const parse::Expr& expr);
    // expr/path_aggregate.cpp: an expression over an absolute path as one path
    // select whose result is the expression's value.
    const schema::TypeDescriptor& path_root_type(std::string_view root);
    ir::IrPathSelect compile_expr_as_path_select(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                                 const parse::Expr& expr,
                                                 std::string_view root, bool distinct);
    ir::IrPathSelect compile_binop_over_path(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                             const parse::BinOp& binop,
                                             bool path_left, std::string_view root, bool distinct);
    // A count of the objects a walk's last link names, read off the link's column.
    void count_link_column(ir::IrPathSelect& walk, const parse::Path& path);
    ir::IrPathSelect compile_aggregate_over_path(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                                 const parse::FunctionCall& call,
                                                 const parse::Path& path, bool distinct_arg, bool distinct);
    // The aggregate `call` of the values of `rows` (the ids of the objects it
    // reaches), computed where `rows` reads them, with its value over no rows.
    ir::IrExpr aggregate_of_path_rows(const ShapeScope& shape_scope, const parse::FunctionCall& call,
                                      ir::IrPathSelect& rows, bool distinct_arg);
    // Marks the least or greatest value of a column leading an index of the
    // table `rows` reads alone (ir::IrFunctionCall::index_probe).
    void mark_index_probe(ir::IrExpr& aggregate, const ir::IrPathSelect& rows);
    ir::IrPathSelect compile_expr_as_path_select_fallback(const ShapeScope& shape_scope,
                                                          const parse::SelectStmt& select, const parse::Expr& expr,
                                                          std::string_view root, bool distinct);
    // An expression that reads two walks of the root at least, one through a
    // multi-valued step, and nothing of another type: its value for each
    // object, per combination of the walks' elements (as any() and all() read
    // them), as an array per object; none for any other expression.
    std::optional<ir::IrPathSelect> try_expr_per_root_combination(const ShapeScope& shape_scope,
                                                                  const parse::SelectStmt& select,
                                                                  const parse::Expr& expr, std::string_view root,
                                                                  bool distinct);
    // An expression that reads the elements of one multi-link or backlink of
    // the root more than once, and nothing else of the root or of another type:
    // its value for each element, every read of the step reading that same
    // element; none for any other expression.
    std::optional<ir::IrPathSelect> try_expr_per_root_element(const ShapeScope& shape_scope,
                                                              const parse::SelectStmt& select,
                                                              const parse::Expr& expr, std::string_view root,
                                                              bool distinct);
    // The value of `expr` for the row `alias` of the root `type`: every path of
    // the root reads that row; paths of other types read one by one range over
    // each object of those types (the value is then the set over each
    // combination).
    ir::IrExpr compile_over_root_row(const ShapeScope& shape_scope, const parse::Expr& expr, std::string_view root,
                                     const schema::TypeDescriptor& type,
                                     const std::string& alias);
    ir::IrExpr compile_over_other_roots(const parse::Expr& expr, const ExprContext& ctx,
                                        std::span<const std::string> others);
    // agg(e) where e reads a path from `root` through a multi-valued step and is
    // no bare path: the aggregate over all of e's values, of every row of the
    // root; none for any other expression.
    std::optional<ir::IrExpr> aggregate_over_root_values(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                                         const parse::Expr& expr,
                                                         std::string_view root);
    // The aggregate `call` over the column "_s"."v" of type `element`, checked
    // against its overloads as over any set.
    ir::IrExpr aggregate_of_column(const ShapeScope& shape_scope, const parse::FunctionCall& call,
                                   std::optional<std::string> element);
    // The aggregate `call` over the elements of the set `values` (of type
    // `element`, else the set's), checked against its overloads as over any set.
    ir::IrExpr aggregate_of_set(const ShapeScope& shape_scope, const parse::FunctionCall& call, ir::IrExpr values,
                                   std::optional<std::string> element = std::nullopt);
    // The aggregate `call` over one value read from an object (`sum(.age ?? 0)`,
    // `count([.age])`): a set of at most one element, none where the value is
    // missing, aggregated on its own, never with the rows of the query around it.
    ir::IrExpr aggregate_of_one_value(const ShapeScope& shape_scope, const parse::FunctionCall& call, ir::IrExpr value);
    // agg(array_unpack(A)) as a statement's result; none for any other result.
    std::optional<ir::IrExpr> aggregate_over_unpacked(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                                      const parse::Expr& expr,
                                                      bool distinct);
    // expr/resolve_call.cpp: a call over compiled arguments, against the
    // standard library, then the schema's functions.
    ir::IrExpr resolve_fn_call(const ShapeScope& shape_scope, const std::optional<std::string>& ns,
                               std::string_view name,
                               std::vector<ir::IrExpr> args);
    std::optional<ir::IrExpr> try_call_over_sets(const ShapeScope& shape_scope, const stdlib::FnDescriptor& fn,
                                                 const std::optional<std::string>& ns,
                                                 std::string_view name, std::vector<ir::IrExpr>& args,
                                                 std::span<const ir::IrExpr> standins);
    ir::IrExpr aggregate_over_values(const stdlib::FnDescriptor& fn, std::string_view name, ir::IrExpr set,
                                     std::optional<std::string> result_type);
    ir::IrExpr resolve_schema_fn_call(const ShapeScope& shape_scope, const std::optional<std::string>& ns,
                                      std::string_view name,
                                      std::vector<ir::IrExpr> args,
                                      const std::vector<const stdlib::FnDescriptor*>& overloads,
                                      const std::vector<const stdlib::FnDescriptor*>& candidates);
    // Whether a call gives rows of values: a set-returning function of the standard
    // library, or, where the library has none of the name, a schema function that
    // returns a set of values.
    bool calls_for_rows(const parse::FunctionCall& call) const;
    [[noreturn]] void fail_unresolved_call(const std::optional<std::string>& ns, std::string_view name,
                                           std::span<const ir::IrExpr> args,
                                           const std::vector<const stdlib::FnDescriptor*>& overloads,
                                           const std::vector<const stdlib::FnDescriptor*>& candidates);
    // The closest function name, "namespace::name" or "module::name".
    std::optional<std::string> suggest_function_name(const std::optional<std::string>& ns,
                                                     std::string_view name) const;
    // expr/named_args.cpp: the positional arguments then one value per keyword
    // parameter; none for a call without keyword parameters.
    std::optional<std::vector<ir::IrExpr>> compile_named_call_args(const parse::FunctionCall& call, ExprContext ctx);
    // expr/notify.cpp: notifications.
    ir::IrExpr compile_notify(const parse::FunctionCall& call, const ExprContext& ctx);
    ir::IrExpr compile_notify_raw(const parse::FunctionCall& call, const ExprContext& ctx);
    static error::VexlError notify_type_payload_err(std::string_view channel_name, std::string_view type_ref);
    // expr/sequence.cpp, expr/range.cpp
    ir::IrExpr compile_sequence_fn(const ShapeScope& shape_scope, const parse::FunctionCall& call);
    ir::IrExpr compile_range_intrinsic(std::string_view intrinsic, std::string_view called,
                                       std::vector<ir::IrExpr> args);
    // expr/global.cpp: `global name`; the globals argument a schema function
    // that reads globals takes first (none for any other function); the type a
    // global's value is read in.
    ir::IrExpr compile_global(const ShapeScope& shape_scope, std::string_view name);
    ir::IrExpr computed_global_value(const std::string& cte_name);
    std::optional<ir::IrExpr> globals_arg_for_call(const ShapeScope& shape_scope, std::string_view function);
    std::string resolve_global_pg_type(std::string_view type_name) const;

    // ------------------------------------------------------------------------
    // path/: paths, links and existence tests

    // path/root.cpp: the type the first name of an absolute path denotes (a loop
    // variable, a with-binding of objects or a type), and where its rows are
    // read from; the table of a type, refused for a junction type, whose fields
    // are a link's properties, kept in that link's table.
    const schema::TypeDescriptor& resolve_path_root(std::string_view name);
    ir::IrSource::From row_source_from(std::string_view name, const schema::TypeDescriptor& type) const;
    ir::IrSource::Table table_of(const schema::TypeDescriptor& type) const;
    [[noreturn]] void refuse_junction_rows(const schema::TypeDescriptor& junction) const;
    // path/type_walk.cpp: walks over the schema alone, which never fail.
    static std::optional<PointerSubject> pointer_subject(const parse::Expr& expr);
    // The schema function returning objects that a computed pointer's value
    // calls, directly or as the result of a select; none for any other value.
    const schema::FunctionDescriptor* computed_object_fn(const parse::Expr& value) const;
    PathWalk walk_path_types(const schema::TypeDescriptor& start, std::span<const parse::PathStep> steps,
                             std::uint32_t depth);
    bool is_scalar_walk(const parse::Expr& expr);
    // The stored property a path ends on (`.address`, `User.best_friend.address`),
    // from `subject` for a relative one; none for any other expression.
    const schema::PropertyDescriptor* property_at_path_end(const parse::Expr& expr,
                                                           const schema::TypeDescriptor* subject);
    bool is_value_subselect(const parse::Expr& expr);
    // path/select_entry.cpp: the one entry that turns a path into a path select.
    ir::IrPathSelect compile_path_select_with_tail(const ShapeScope& shape_scope, const parse::SelectStmt& tail,
                                                   const parse::Path& path,
                                                   std::span<const parse::ShapeElement> shape, bool distinct,
                                                   std::size_t tail_steps, const std::vector<parse::SortExpr>& order);
    bool needs_not_null_guard(const ir::IrPathSelect& select, const ir::IrExpr& value);
    // path/walker.cpp
    ir::IrPathSelect compile_path_select_inner(const ShapeScope& shape_scope, const parse::SelectStmt& tail,
                                               const parse::Path& path,
                                               std::span<const parse::ShapeElement> shape, bool distinct,
                                               std::size_t tail_steps);
    // path/tuple_member.cpp: the members `members` (name steps) of the value
    // `value` of the named-tuple property `p` of `owner`, read in place.
    static bool is_named_tuple_property(const schema::PropertyDescriptor& p);
    ir::IrExpr tuple_member_value(const schema::PropertyDescriptor& p, const schema::TypeDescriptor& owner,
                                  ir::IrExpr value, std::span<const parse::PathStep> members);
    // path/anchors.cpp: the outer row a type name denotes inside a detached
    // select, and a path select tied to one row of the enclosing query.
    std::optional<std::pair<std::string, std::string>> enclosing_anchor(std::string_view name) const;
    void correlate_path_select(ir::IrPathSelect& select, std::string_view alias) const;
    // path/row_walk.cpp: the absolute path a walk of `steps` from the row `alias`
    // reads, from the object of its first link where the row keeps it in a column,
    // and that walk's select tied to the row.
    RowWalk walk_from_row(const ShapeScope& shape_scope, const schema::TypeDescriptor& subject,
                          std::string_view alias, std::span<const parse::PathStep> steps);
    void tie_walk(ir::IrPathSelect& select, std::string_view alias, const RowWalk& walk) const;
    // path/expr_path.cpp: paths as values of the current object.
    ir::IrExpr compile_path(const ShapeScope& shape_scope, const parse::Path& path,
                            const schema::TypeDescriptor& subject, std::string_view alias);
    ir::IrExpr compile_relative_name(const ShapeScope& shape_scope, const std::string& name,
                                     const schema::TypeDescriptor& subject,
                                     std::string_view alias);
    // An absolute path of two or more steps from an object loop variable.
    ir::IrExpr loop_object_path(const ShapeScope& shape_scope, const parse::Path& path);
    ir::IrExpr compile_path_2step(const ShapeScope& shape_scope, const parse::Path& path,
                                  const schema::TypeDescriptor& subject,
                                  std::string_view alias);
    ir::IrExpr compile_type_intersection_expr_steps(const parse::ObjectRef& type, std::span<const parse::PathStep> steps,
                                                    std::string_view alias);
    ir::IrExpr compile_link_prop_ref(std::string_view name);
    std::optional<ir::IrPathSelect> relative_subselect(const parse::Stmt& stmt, ExprContext ctx);
    static std::string render_pointer_path(std::span<const parse::PathStep> steps);
    ir::IrShapePointer scalar_property_pointer(const schema::PropertyDescriptor& property);
    // The `__type__` of the subject's row: a constant unless its rows are of
    // several types.
    ir::IrExpr type_name_value(const schema::TypeDescriptor& subject, std::string_view alias) const;
    // path/modifiers.cpp
    PathModifiers compile_path_modifiers(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                         const schema::TypeDescriptor& type,
                                         std::string_view alias);
    // A walk's clauses: `tail_object` is the object (qualified type name, row
    // alias) its trailing clauses refer to; none: the object the walk ends on.
    PathModifiers compile_path_modifiers_scoped(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                                const schema::TypeDescriptor& type,
                                                std::string_view alias, const std::optional<LinkPropScope>& link_scope,
                                                std::span<const parse::ShapeElement> shape,
                                                const std::optional<std::pair<std::string, std::string>>& tail_object);
    ir::IrExpr compile_partial_path_as_subquery(const ShapeScope& shape_scope, const parse::Path& path,
                                                const schema::TypeDescriptor& subject,
                                                std::string_view alias);
    ir::IrShapePointer compile_chained_link_pointer(const ShapeScope& shape_scope, std::string name,
                                                    const parse::Path& path,
                                                    const schema::TypeDescriptor& owner, std::string_view alias,
                                                    std::span<const parse::ShapeElement> shape,
                                                    const parse::SelectStmt* select, bool many, std::size_t tail_steps);
    // path/link_pointer.cpp: shape outputs reached through links; none when the
    // value is no pointer path.
    std::optional<ir::IrShapePointer> try_compile_pointer_expr(const ShapeScope& shape_scope, std::string_view name,
                                                               const parse::Expr& value,
                                                               const schema::TypeDescriptor& owner,
                                                               std::string_view alias, std::string_view module,
                                                               std::optional<std::uint64_t> marker,
                                                               std::span<const parse::ShapeElement> nested);
    ir::IrShapePointer compile_multilink_pointer(const ShapeScope& shape_scope, std::string_view name,
                                                 std::string_view link,
                                                 const schema::TypeDescriptor& owner,
                                                 const parse::ShapeElement& element);
    ir::IrShapePointer compile_backlink_pointer(const ShapeScope& shape_scope, std::string_view name,
                                                const parse::Path& path,
                                                const schema::TypeDescriptor& owner,
                                                std::span<const parse::ShapeElement> elements,
                                                const parse::SelectStmt* select, std::optional<std::uint64_t> marker);
    static std::vector<ir::IrLinkProp> splat_link_properties(const schema::TypeDescriptor& type);
    // The nested elements of a multi-link output: its link properties, and the
    // rest, which shape the targets.
    struct LinkElements {
        std::vector<ir::IrLinkProp> link_props;
        std::vector<parse::ShapeElement> shape;
    };
    [[gnu::noinline]] LinkElements split_link_elements(const parse::ShapeElement& element,
                                                       const schema::MultiLinkDescriptor& m);
    [[gnu::noinline]] ir::IrShapePointer finish_multilink_pointer(
        const ShapeScope& shape_scope, std::string_view name, const schema::TypeDescriptor& owner,
        const parse::ShapeElement& element,
        const schema::MultiLinkDescriptor& m, const schema::TypeDescriptor& target,
        std::string alias, std::vector<ir::IrLinkProp> link_props, std::vector<ir::IrShapePointer> shape);
    // path/junction.cpp
    ir::IrSource::From owner_junction(const schema::TypeDescriptor& type, std::string_view link,
                                      const schema::TypeDescriptor* through) const;
    JunctionInfo own_junction_info_for(const schema::TypeDescriptor& type, std::string_view link,
                                       std::string_view target, const std::optional<std::string>& through);
    JunctionInfo junction_info_for(const schema::TypeDescriptor& type, std::string_view link, std::string_view target,
                                   const std::optional<std::string>& through);
    // The join a read of a link through a junction takes; `targets`, when given,
    // is the target row source, read as junction_as_read reads it.
    ir::IrMultiLinkJoin build_multilink_join(const schema::TypeDescriptor& type, std::string_view link,
                                             std::string_view target, const std::optional<std::string>& through,
                                             ir::IrSource* targets = nullptr);
    // The junction's rows as a row source under `alias`.
    static ir::IrSource junction_source(const JunctionInfo& info, std::string alias);
    ir::IrExpr junction_target_id_expr(const schema::TypeDescriptor& type, const schema::LinkDescriptor& link,
                                       std::string_view alias);
    ir::IrSelect junction_correlation_select(const schema::TypeDescriptor& type, std::string_view alias,
                                             std::string_view link, std::string_view target,
                                             const std::optional<std::string>& through);
    ir::IrSelect multilink_correlation_select(std::string_view name, const schema::TypeDescriptor& type,
                                              std::string_view alias);
    // path/backlink_owners.cpp: `current` is the current type's qualified name.
    bool link_targets(std::string_view target, std::string_view current);
    const schema::LinkDescriptor* backlink_link(const schema::TypeDescriptor& type, std::string_view link,
                                                std::string_view current);
    const schema::MultiLinkDescriptor* backlink_multilink(const schema::TypeDescriptor& type, std::string_view link,
                                                          std::string_view current);
    bool declares_backlink(const schema::TypeDescriptor& type, std::string_view link, std::string_view current);
    std::vector<const schema::TypeDescriptor*> backlink_candidate_owners(std::string_view link,
                                                                         std::string_view current,
                                                                         std::optional<std::string_view> filter);
    const schema::TypeDescriptor& backlink_owner(const schema::TypeDescriptor& narrowed, std::string_view link,
                                                 std::string_view current);
    bool backlink_is_single(const schema::TypeDescriptor& narrowed, std::string_view link, std::string_view current);
    // path/backlink_exists.cpp: existence tests over backlinks.
    std::optional<ir::IrExpr> try_backlink_exists(const ShapeScope& shape_scope, const parse::BinOp& comparison,
                                                  const schema::TypeDescriptor& subject,
                                                  std::string_view alias);
    ir::IrExpr compile_backlink_as_exists(const ShapeScope& shape_scope, std::span<const parse::PathStep> steps,
                                          std::optional<PathComparison> comparison, std::string_view current,
                                          std::string_view alias);
    ir::IrExpr backlink_exists_over_owners(const ShapeScope& shape_scope, std::optional<std::string_view> filter,
                                           std::string_view link,
                                           std::span<const parse::PathStep> rest,
                                           std::optional<PathComparison> comparison, std::string_view current,
                                           std::string_view alias);
    ir::IrExpr backlink_exists_for_owner(const ShapeScope& shape_scope, const schema::TypeDescriptor& owner,
                                         std::string_view link,
                                         std::span<const parse::PathStep> rest,
                                         std::optional<PathComparison> comparison, std::string_view current,
                                         std::string_view alias);
    std::optional<ir::IrExpr> tail_condition(const ShapeScope& shape_scope, const schema::TypeDescriptor& owner,
                                             const std::string& alias,
                                             std::span<const parse::PathStep> rest,
                                             std::optional<PathComparison> comparison);
    // path/comparison_value.cpp: the value side of a comparison over a path.
    ir::IrExpr compile_comparison_value(const parse::Expr& operand, ir::BinOpKind op, ExprContext ctx);
    // path/union.cpp: unions and coalesces of relative paths to objects; the
    // branches are borrowed from the expression.
    using Branches = std::vector<const parse::Path*>;
    static std::optional<Branches> union_of_relative_paths(const parse::Expr& expr);
    static std::optional<Branches> coalesce_of_relative_paths(const parse::Expr& expr);
    static std::optional<Branches> coalesce_of_relative_paths(const parse::BinOp& binop);
    bool relative_paths_reach_many(const schema::TypeDescriptor& subject, const Branches& branches);
    ir::IrPathSelect relative_branch_select(const ShapeScope& shape_scope, const schema::TypeDescriptor& subject,
                                            std::string_view alias,
                                            const parse::Path& branch, std::span<const parse::ShapeElement> elements);
    // `A if C else B` over relative paths (or `{}`), one of them at least a path.
    struct ConditionalBranches {
        const parse::Path* then_path = nullptr;
        const parse::Path* else_path = nullptr;
    };
    static std::optional<ConditionalBranches> conditional_of_relative_paths(const parse::IfElse& if_else);
    std::optional<ir::IrExpr> try_conditional_objects(const parse::IfElse& if_else,
                                                      std::span<const parse::ShapeElement> elements,
                                                      const ExprContext& ctx);
    // The objects of such branches as their ids, a set of them when a branch
    // may reach several; any other expression unchanged.
    void object_branches_by_id(ir::IrExpr& expr);
    // Whether the expression is a field read off the objects of a coalesce,
    // union or conditional of relative paths.
    bool reads_object_branches(const parse::Expr& e, const ExprContext& ctx);
    // `(.best_friend ?? .friends).name`: the field of the chosen objects, a set
    // when a branch may reach several; none where a branch's type has no such
    // stored scalar property.
    std::optional<ir::IrExpr> try_field_of_object_branches(const parse::Expr::FieldAccess& access,
                                                           const ExprContext& ctx);
    // The same where a branch may reach several objects; none otherwise.
    std::optional<ir::IrExpr> try_many_conditional_objects(const parse::IfElse& if_else, const ExprContext& ctx);
    std::vector<ir::IrPathSelect> conditional_path_branches(const ShapeScope& shape_scope, const parse::Expr& condition,
                                                            const ConditionalBranches& branches,
                                                            std::span<const parse::ShapeElement> elements,
                                                            const ExprContext& ctx);
    std::vector<ir::IrPathSelect> coalesce_path_branches(const ShapeScope& shape_scope,
                                                         const schema::TypeDescriptor& subject, std::string_view alias,
                                                         const Branches& branches,
                                                         std::span<const parse::ShapeElement> elements);
    // path/root_in_expr.cpp
    std::optional<std::string> find_path_root_in_expr(const parse::Expr& expr);
    // Whether a path of the expression from `root`, as find_path_root_in_expr
    // reads them, crosses a multi-valued step.
    bool root_path_reads_many(const parse::Expr& expr, std::string_view root);
    // The roots (object types and bindings of objects) whose paths a
    // statement's expression reads value by value, in the order written, and
    // those it reads only as whole sets (the set `in` tests against, the operand
    // of `exists`, with `coalesced` a side of `??`); paths inside aggregates are
    // neither, but for an aggregate of such a `??`: those roots are `aggregated`.
    struct RootReads {
        std::vector<std::string> each;
        std::vector<std::string> whole;
        std::vector<std::string> aggregated;
    };
    RootReads root_reads(const parse::Expr& expr, bool coalesced = true);
    // The roots a statement's filter and ordering read one by one: the
    // statement ranges over their objects, and a `??` beside their paths is
    // each object's own.
    std::vector<std::string> clause_roots(const parse::SelectStmt& select);
    // The expression with each path it reads only as a whole set, from a root
    // not in `each` (those the statement ranges over), made the sub-select of
    // that path: the set of every row's values. A side of `??` is such a set.
    parse::Expr whole_sets_as_subselects(const parse::Expr& expr, std::span<const std::string> each);
    // Whether an expression reads a type's rows only as whole sets, through a
    // side of `??` among them: an aggregate of it is of the set `??` gives, and
    // a statement of it is one row per value of that set.
    bool reads_coalesced_sets(const parse::Expr& expr);
    // path/multilink_exists.cpp: comparisons over a path that starts with a
    // multi-link of the subject, as existence tests; none for other paths.
    std::optional<ir::IrExpr> try_multilink_exists(const ShapeScope& shape_scope, const parse::BinOp& comparison,
                                                   const schema::TypeDescriptor& subject, std::string_view alias);
    // The condition that the object whose id `column` of `alias` holds meets
    // the comparison at the end of `steps`, read from the type `type_name`.
    ir::IrExpr compile_path_tail_filter(const ShapeScope& shape_scope, std::span<const parse::PathStep> steps,
                                        PathComparison comparison,
                                        std::string_view type_name, std::string_view alias, std::string_view column);
    // path/link_chain.cpp: paths through links as existence tests over the
    // links' targets; `at_end` gives the condition on the property's column
    // (none: the row of the last target is enough).
    std::optional<LinkChain> link_chain(const schema::TypeDescriptor& subject, std::span<const parse::PathStep> steps);
    // The levels of a path whose every step is a link (possibly narrowed by
    // `[is T]`), a multi-link or a narrowed backlink (`property` none); none for any
    // other path.
    std::optional<LinkChain> link_levels(const schema::TypeDescriptor& subject, std::span<const parse::PathStep> steps);
    // The junction of a multi-link as a chain reads it; none where the walk must.
    std::optional<JunctionInfo> chain_junction(const schema::TypeDescriptor& owner, std::string_view link,
                                               std::string_view target, const std::optional<std::string>& through);
    // The level of a backlink `.<link[is owner]`; none where the walk reads it otherwise.
    std::optional<LinkChain::Level> backward_level(const schema::TypeDescriptor& current, std::string_view link,
                                                   std::string_view owner_name);
    ir::IrExpr link_chain_condition(const ShapeScope& shape_scope, const LinkChain& chain, std::string_view alias,
                                    const std::function<std::optional<ir::IrExpr>(LinkChainEnd)>& at_end);
    // A comparison over such a path that is a condition of a filter; none otherwise.
    std::optional<ir::IrExpr> try_link_chain_comparison(const parse::BinOp& binop, const ExprContext& ctx);
    std::optional<ir::IrExpr> try_link_chain_exists(const parse::Path& path, const ExprContext& ctx);
    // `exists (select .a.b filter …)` over such a path; none where the walk reads it.
    std::optional<ir::IrExpr> try_link_chain_select_exists(const parse::SelectStmt& select, const parse::Path& path,
                                                           const ExprContext& ctx);
    // path/condition_at_link.cpp: a condition of a filter whose every path starts
    // with one single link, tested on the link's object; none otherwise.
    std::optional<ir::IrExpr> try_condition_at_link(const parse::BinOp& binop, const ExprContext& ctx);
    // Whether the path's first name is a computed element of the shape in scope.
    bool shadowed_by_shape(const ShapeScope& shape_scope, const parse::Path& path) const;
    // path/exists.cpp: `exists`.
    ir::IrExpr compile_exists_ctx(const parse::Expr& operand, const ExprContext& ctx);
    ir::IrExpr compile_backlink_exists(const parse::Path& path, const ExprContext& ctx);
    ir::IrExpr compile_binding_exists(const std::string& name);
    ir::IrExpr compile_value_exists(const parse::Expr& operand, const ExprContext& ctx);
    ir::IrExpr value_exists(ir::IrExpr value);
    std::optional<ir::IrExpr> try_object_branches(const parse::Expr& operand, const ExprContext& ctx);
    ir::IrExpr compile_step_exists(const parse::PathStep& step, const ExprContext& ctx);
    ir::IrExpr compile_subselect_exists(const parse::Stmt& statement, const ExprContext& ctx);
    ir::IrExpr compile_subquery_exists(const ShapeScope& shape_scope, const parse::Stmt& statement);
    ir::IrExpr compile_multilink_exists_check(std::string_view name, const schema::TypeDescriptor& subject,
                                              std::string_view alias);
    ir::IrExpr compile_junction_link_exists_check(const schema::LinkDescriptor& link,
                                                  const schema::TypeDescriptor& subject, std::string_view alias);

    // ------------------------------------------------------------------------
    // read/: selects, shapes and free selects

    // read/fanout.cpp: interface fan-out.
    static bool is_or_implements(const schema::TypeDescriptor& type, std::string_view qualified);
    bool has_subtypes(const schema::TypeDescriptor& type) const;
    std::vector<ir::IrPolyImplementor> find_poly_implementors(std::string_view qualified) const;
    static std::vector<std::string> poly_dml_columns(const schema::TypeDescriptor& type);
    ir::IrPolyFanout collect_poly_info(std::string_view qualified) const;
    std::optional<ir::IrPolyFanout> poly_fanout_for(std::string_view qualified) const;
    static std::vector<const schema::TypeDescriptor*> without_inherited_owners(
        std::vector<const schema::TypeDescriptor*> types);
    // read/computed_lookup.cpp
    std::optional<schema::ComputedDescriptor> resolve_computed(const schema::TypeDescriptor& type,
                                                               std::string_view name);
    // read/computed.cpp
    std::optional<std::pair<std::string, std::string>> computed_declared_on(const schema::TypeDescriptor& type,
                                                                            std::string_view name);
    ir::IrShapePointer compile_declared_computed(const ShapeScope& shape_scope,
                                                 const schema::ComputedDescriptor& computed,
                                                 const parse::ShapeElement& element,
                                                 const schema::TypeDescriptor& type, std::string_view alias,
                                                 std::string_view module);
    bool computed_is_object_valued(std::string_view expression, const schema::TypeDescriptor& type);
    // read/splat.cpp: `*` and `**`.
    std::vector<ir::IrShapePointer> compile_splat(const ShapeScope& shape_scope, parse::Splat kind,
                                                  const schema::TypeDescriptor& type,
                                                  std::string_view alias, std::string_view module);
    // read/shape_field.cpp
    std::optional<ir::IrPathSelect> compile_shape_field_select(const parse::Expr& expr, ExprContext ctx);
    using ShapeAliases = std::vector<std::pair<std::string, std::vector<parse::PathStep>>>;
    static parse::Expr substitute_shape_aliases(const parse::Expr& expr, const ShapeAliases& aliases);
    // read/subquery.cpp: parenthesised statements as values.
    static error::VexlError subquery_expr_err(parse::StmtKind kind);
    void hoist_subquery_bindings(const parse::WithStmt& with, const ExprContext& ctx);
    ir::IrExpr compile_subquery_expr(const parse::Stmt& stmt, std::span<const std::string> fields,
                                     const ExprContext& ctx, std::span<const parse::ShapeElement> shape);
    ir::IrExpr compile_subquery_union(const parse::SelectStmt& select, const Branches& paths,
                                      std::span<const parse::ShapeElement> elements,
                                      std::span<const std::string> fields, const ExprContext& ctx,
                                      std::span<const parse::ShapeElement> shape);
    // Each field a name step; field_steps are steps of shape aliases already expanded.
    ir::IrExpr compile_subquery_path(const parse::SelectStmt& select, const parse::Path& p,
                                     std::span<const std::string> fields, const ExprContext& ctx,
                                     std::span<const parse::ShapeElement> shape,
                                     std::span<const parse::PathStep> field_steps = {});
    ir::IrExpr compile_subquery_object_select(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                              const std::string& name,
                                              const parse::Expr& shaped);
    ir::IrArraySource compile_subquery_to_array_source(const ShapeScope& shape_scope, const parse::Stmt& stmt);
    // A whole value (a shape element's, a free object field's) written as a
    // sub-select of a type's keys: the list of them when it may give several rows.
    ir::IrExpr keys_listed_if_many(const parse::Expr& written, ir::IrExpr value);
    // read/statement_field.cpp: `(select …)[is T].a`, `(select …).<l`: a walk
    // from the sub-select computed once as a CTE; none when every step is a name.
    std::optional<ir::IrExpr> try_compile_walk_off_subquery(const parse::Expr& expr, const ExprContext& ctx);
    // A sub-statement (`(select …)`, `(update …)`) computed once as a CTE: its name.
    std::string statement_as_cte(const ShapeScope& shape_scope, const parse::Expr& statement);
    // `(select .a.b).c.d` as the select of `.a.b.c.d`, with the number of
    // names appended (2); none for any other expression.
    static std::optional<std::pair<parse::SelectStmt, std::size_t>> field_access_over_select(const parse::Expr& expr);
    // `(select …) { … }`: one object under `limit 1`, else an array of them.
    std::optional<ir::IrExpr> shape_over_subquery(const ShapeScope& shape_scope, const parse::Stmt& stmt,
                                                  std::span<const parse::ShapeElement> elements);
    // read/unread_parts.cpp: a shape over the objects a path reaches that the
    // statement's value leaves out, compiled for the parameters it names.
    void compile_unread_shape(const parse::Expr& subject, std::span<const parse::ShapeElement> elements,
                              const ExprContext& ctx);
    // read/order_by.cpp: every `order by` list of the compiler. `shape`: the select's
    // own compiled shape, whose computed values a key may name (`order by .n`).
    std::vector<ir::IrSort> compile_order_by(const std::vector<parse::SortExpr>& items, ExprContext ctx,
                                             std::span<const ir::IrShapePointer> shape = {});
    // The name of the computed pointer of `shape` that the key `.n` reads the very
    // value of (an aggregate the shape computes over the same row), or whose value
    // the key writes again; none otherwise.
    std::optional<std::string> shape_value_written_again(const parse::Expr& key, const ExprContext& ctx,
                                                         std::span<const ir::IrShapePointer> shape);
    std::optional<std::string> shape_value_of(const parse::Expr& key, const ExprContext& ctx,
                                              std::span<const ir::IrShapePointer> shape);
    // read/tuple_property.cpp
    std::optional<ir::TupleCastShape> resolve_property_tuple_shape(const schema::PropertyDescriptor& property);
    // The composite type of a named tuple's property (`"public"."Address_t"`) with
    // the tuple's layout; none for any other property, an array of them too.
    std::optional<std::pair<std::string, ir::TupleCastShape>> property_composite(
        const schema::PropertyDescriptor& property);
    // read/select.cpp: the schema-bound select.
    static std::optional<std::string> subject_name(const parse::Expr& subject);
    ir::IrSelect compile_select(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                const parse::Expr& subject, bool distinct);
    // read/at_most_one.cpp: whether a compiled filter pins an exclusive or key
    // property to one value; the guard the next insert, update or delete of
    // the subject's kind takes.
    static bool pins_exclusive(const schema::TypeDescriptor& type, const ir::IrExpr& filter);
    void set_mutation_guard(const parse::Expr& subject, const parse::Expr& guard);
    // read/shape.cpp
    static std::vector<ir::IrShapePointer> pk_returning(const std::vector<schema::PropertyDescriptor>& properties);
    std::vector<ir::IrShapePointer> compile_shape(const ShapeScope& shape_scope,
                                                  std::span<const parse::ShapeElement> elements,
                                                  const schema::TypeDescriptor& type, std::string_view alias,
                                                  std::string_view module);
    std::vector<ir::IrShapePointer> compile_shape_anchored(const ShapeScope& shape_scope,
                                                           std::span<const parse::ShapeElement> elements,
                                                           const schema::TypeDescriptor& type, std::string_view alias,
                                                           std::string_view module);
    ir::IrSelect link_target_select(const schema::TypeDescriptor& target, ir::IrSource source,
                                    std::vector<ir::IrShapePointer> shape) const;
    SubjectParts extract_type_and_shape(const parse::Expr& subject);
    // read/intersection_splat.cpp: `[is T].*` and `[is T].**`.
    std::vector<ir::IrShapePointer> compile_intersection_splat(const ShapeScope& shape_scope,
                                                               const parse::ShapeElement& element,
                                                               const schema::TypeDescriptor& type,
                                                               std::string_view alias);
    // read/shape_element.cpp
    ir::IrShapePointer compile_shape_element(const ShapeScope& shape_scope, const parse::ShapeElement& element,
                                             const schema::TypeDescriptor& type,
                                             std::string_view alias, std::string_view module);
    ir::IrShapePointer compile_shape_name(const ShapeScope& shape_scope, const std::string& name,
                                          const parse::ShapeElement& element,
                                          const schema::TypeDescriptor& type, std::string_view alias,
                                          std::string_view module);
    [[gnu::noinline]] ir::IrShapePointer compile_single_link_pointer(const ShapeScope& shape_scope,
                                                                     const std::string& name,
                                                                     const schema::LinkDescriptor& link,
                                                                     const parse::ShapeElement& element,
                                                                     const schema::TypeDescriptor& type,
                                                                     std::string_view alias);
    [[gnu::noinline]] ir::IrShapePointer compile_intersection_element(const ShapeScope& shape_scope,
                                                                      const parse::ShapeElement& element,
                                                                      const parse::ObjectRef& intersected,
                                                                      const schema::TypeDescriptor& type,
                                                                      std::string_view alias, std::string_view module);
    ir::IrShapePointer compile_shape_value(const ShapeScope& shape_scope, const std::string& name,
                                           const parse::Expr& value,
                                           const parse::ShapeElement& element, const schema::TypeDescriptor& type,
                                           std::string_view alias, std::string_view module);
    // read/asserted_pointer.cpp
    // The assertion call at the heart of a shape element's value; `shape` is the
    // element list that applies to the value.
    static std::optional<AssertedValue> asserted_pointer_expr(const parse::Expr& value,
                                                              std::span<const parse::ShapeElement> shape);
    [[gnu::noinline]] std::optional<ir::IrShapePointer> try_asserted_shape_value(
        const ShapeScope& shape_scope, const parse::Expr& value, const parse::ShapeElement& element,
        const schema::TypeDescriptor& type, std::string_view alias, std::string_view module);
    // read/free_select.cpp
    bool is_free_result(const parse::Expr& expr) const;
    // With `each_value`, each value of a set the result reads is a row of the
    // statement, and what is built on the set (a comparison, a conditional,
    // `not`) answers for each value.
    ir::IrSelect compile_free_select(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                     const parse::Expr& result, bool distinct, bool each_value = false);
    std::vector<ir::IrRowSource> free_rows(const ShapeScope& shape_scope, const parse::Expr& result,
                                           bool each_value);
    // The elements of a statement's tuple that are sets, unnested side by side,
    // and the condition that every other element has a value.
    void tuple_over_sets(std::span<ir::IrExpr* const> elements, std::vector<ir::NamedIrExpr>& unnested,
                         std::optional<ir::IrExpr>& present);
    // An element of a statement's tuple. The objects of a type or a binding, with
    // a shape or not, give one tuple per object: their ids are unnested, and the
    // element reads each row's object.
    ir::IrExpr statement_tuple_element(const ShapeScope& shape_scope, const parse::Expr& value,
                                       std::vector<ir::NamedIrExpr>& unnested);
    // A free object's field that is a tuple, as one value of the field.
    ir::IrExpr free_object_tuple_field(std::string_view name, ir::IrExpr value) const;
    // A statement's `A ?? B` over rows of A that are arrays, as the two parts of
    // its rows; none for any other result.
    std::optional<std::vector<ir::IrExpr>> coalesced_array_rows(const ShapeScope& shape_scope,
                                                                const parse::Expr& result);
    // The name of a value-holding with-binding a result reads whole, else null.
    const std::string* value_binding_name(const parse::Expr& result) const;
    void check_union_member_types(const std::vector<ir::IrFreeExpr>& items);
    static void check_union_value_types(std::span<const ir::IrExpr* const> values);
    ir::IrExpr compile_free_filter(const ShapeScope& shape_scope, const parse::Expr& filter);
    static parse::Expr rewrite_abs_to_partial(const parse::Expr& expr, std::string_view type_name);
    // read/free_object.cpp
    // With `statement_rows`, the value is an element of a statement's tuple,
    // whose values are its rows.
    ir::IrExpr free_object_field(const ShapeScope& shape_scope, const parse::Expr& value, bool statement_rows = false);
    std::optional<ir::IrExpr> free_object_link_field(const ShapeScope& shape_scope, const parse::Expr& value);
    static ir::IrExpr free_object_row(std::vector<ir::NamedIrExpr> fields);
    static ir::IrExpr project_free_object_field(ir::IrExpr value, std::string_view field);
    std::optional<std::string> object_set_name(const parse::Expr& expr);
    // read/free_path.cpp
    ir::IrExpr compile_free_path(const ShapeScope& shape_scope, const parse::Path& path);
    // read/object_union.cpp: a select of a union of object sets; none when its
    // result is no such union. The branches are (type, rows) pairs.
    std::optional<ir::IrSelect> try_compile_object_union_select(const ShapeScope& shape_scope,
                                                                const parse::SelectStmt& select,
                                                                const parse::Expr& result, bool distinct);
    std::optional<parse::Expr> name_union_operands(const ShapeScope& shape_scope, const parse::Expr& union_expr);
    std::optional<std::vector<std::pair<std::string, ir::IrSource::From>>> object_union_branches(
        const parse::Expr& union_expr);
    std::optional<std::string> common_union_type(
        const std::vector<std::pair<std::string, ir::IrSource::From>>& branches);
    // read/conditional.cpp: an object-valued `if … else` as a union of guarded
    // branches; none when its branches are not objects.
    std::optional<parse::Expr> object_if_else_as_union(const parse::Expr& expr);
    bool is_object_branch(const parse::Expr& expr);
    // read/value_set_conditional.cpp: a statement's `??` or `if … else` over
    // sets of values, as the rows of the chosen set.
    ValueSetLeaf value_set_leaf(const parse::Expr& e);
    bool is_value_set_conditional(const parse::Expr& result);
    ir::IrExpr compile_value_set(const ShapeScope& shape_scope, const parse::Expr& e);
    ir::IrExpr value_set_rows(const ShapeScope& shape_scope, const parse::Expr& result);
    // read/scalar_union.cpp
    ir::IrStmt compile_scalar_union(const ShapeScope& shape_scope, const parse::Expr& union_expr);
    void check_union_type_compat(const parse::Expr& expr);
    std::string union_operand_type_display(const parse::Expr& expr);
    void collect_union_items(const ShapeScope& shape_scope, const parse::Expr& expr,
                             std::vector<ir::IrFreeExpr>& items);
    static std::optional<std::vector<parse::Expr>> set_operands(const parse::Expr& expr);
    // read/cast_subject.cpp
    ir::IrSelect compile_schema_cast_select(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                            const parse::TypeCast& cast);
    std::string expr_as_type_name(const parse::Expr& subject);
    // read/alias_subject.cpp: aliases and computed globals as select subjects;
    // a global's select is none when its text holds no select.
    ir::IrStmt compile_alias_select(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                    const parse::Expr& subject, bool distinct);
    std::optional<ir::IrStmt> try_compile_global_select(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                                        const parse::Expr& subject,
                                                        bool distinct);
    // read/function_subject.cpp: schema functions that return objects, as a
    // select's subject, a shape element's source and a property read off a call.
    static std::optional<ObjectCall> object_call_with_shape(const parse::Expr& expr,
                                                            std::span<const parse::ShapeElement> elements);
    // A call of such a function takes its arguments by position, as many as it has parameters.
    static void check_object_call(const parse::FunctionCall& call, const schema::FunctionDescriptor& fn);
    // The written arguments of such a call, after the globals argument when its body reads globals.
    std::vector<ir::IrExpr> compiled_args(const parse::FunctionCall& call, const schema::FunctionDescriptor& fn,
                                          const ExprContext& ctx);
    std::optional<ir::IrFunctionSelect> try_compile_fn_object_select(const ShapeScope& shape_scope,
                                                                     const parse::FunctionCall& call,
                                                                     std::span<const parse::ShapeElement> elements,
                                                                     const parse::SelectStmt& select, bool distinct);
    // `assert_exists(f(…)) { … }` or `assert_distinct(…)` over such a call: the
    // call's select, which raises the assertion's error when it does not hold.
    std::optional<ir::IrStmt> try_compile_asserted_fn_select(const ShapeScope& shape_scope,
                                                             const parse::FunctionCall& assertion,
                                                             std::span<const parse::ShapeElement> elements,
                                                             const parse::SelectStmt& select, bool distinct);
    std::optional<ir::IrFunctionSelect> compile_fn_object_source(const ShapeScope& shape_scope,
                                                                 const parse::FunctionCall& call,
                                                                 std::span<const parse::ShapeElement> elements);
    std::optional<ir::IrExpr> try_compile_fn_scalar_subquery(const parse::FunctionCall& call,
                                                             std::span<const std::string> fields,
                                                             const parse::SelectStmt* select, const ExprContext& ctx);

    // read/group.cpp: `group`, a group bound in a `with`, and what a shape
    // read through a group says of its keys and elements.
    ir::IrGroup compile_group(const ShapeScope& shape_scope, const parse::GroupStmt& group);
    ir::IrExpr group_key_value(std::string_view name, const parse::Expr& written, ir::IrExpr value,
                               const schema::TypeDescriptor& subject);
    // A key written as a path through single links to a property of a plain
    // type: the property's column of the last target, the links joined to
    // the group's rows (added to `links`, shared with keys of the same
    // links); none for any other key.
    std::optional<ir::IrExpr> try_group_key_join(const ShapeScope& shape_scope, const parse::Expr& written,
                                                 const schema::TypeDescriptor& subject,
                                                 const ir::IrSource& source,
                                                 std::vector<ir::IrPathJoin::Single>& links);
    bool bind_group(const ShapeScope& shape_scope, std::string_view name, const parse::Expr& expr);
    static parse::Expr rewrite_group_refs(const parse::Expr& expr, const std::vector<std::string>& keys,
                                          const schema::TypeDescriptor& subject);
    // read/group_projection.cpp: a shape over a group sub-query; a `for` over a
    // group's elements (none: an ordinary loop).
    ir::IrGroup compile_group_projection(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                         const parse::GroupStmt& group,
                                         std::span<const parse::ShapeElement> shape);
    std::optional<ir::IrGroup> compile_group_elements(const ShapeScope& shape_scope, const parse::ForStmt& stmt);
    // The value of the key `name` of the projection that compiles.
    ir::IrExpr compile_group_key(std::string_view name) const;
    // An aggregate of a projection over one property of the grouped rows;
    // none outside a projection.
    std::optional<ir::IrExpr> try_group_aggregate(const parse::FunctionCall& call, const ExprContext& ctx);
    // read/search_call.cpp: what vector and full-text searches share; `call` is
    // the call's name for messages, `measure` the name of its distance or score.
    SearchSubject resolve_search_subject(const parse::Expr& subject, std::string_view call);
    std::vector<ir::IrShapePointer> compile_search_shape(const ShapeScope& shape_scope,
                                                         std::span<const parse::ShapeElement> shape,
                                                         std::string_view call, std::string_view measure,
                                                         const schema::TypeDescriptor& type, std::string_view alias);
    SearchRows compile_search_rows(const ShapeScope& shape_scope, const SearchSubject& subject,
                                   std::span<const parse::ShapeElement> shape,
                                   const parse::SelectStmt& select, std::string_view call, std::string_view measure);
    // A top-level `with` of one search read whole by the select after it: the
    // search itself, with no CTE.
    std::optional<ir::IrStmt> try_compile_search_binding(const ShapeScope& shape_scope, const parse::WithStmt& with);
    // read/vector_search.cpp, read/fts_search.cpp: none when the call is not
    // `vector::search` / `fts::search`; `shape` is empty for the bare call.
    std::optional<ir::IrStmt> try_compile_vector_search(const ShapeScope& shape_scope, const parse::FunctionCall& call,
                                                        std::span<const parse::ShapeElement> shape,
                                                        const parse::SelectStmt& select);
    std::optional<ir::IrStmt> try_compile_fts_search(const ShapeScope& shape_scope, const parse::FunctionCall& call,
                                                     std::span<const parse::ShapeElement> shape,
                                                     const parse::SelectStmt& select);

    // ------------------------------------------------------------------------
    // stmt/: statements, bindings and the entry

    // The statement switch (stmt/dispatch.cpp).
    ir::IrStmt compile_stmt(const ShapeScope& shape_scope, const parse::Stmt& stmt);
    // A select: classified once into its form (stmt/classify_select.cpp,
    // stmt/select_form.hpp), then compiled by that form (stmt/select.cpp). A
    // form that can tell only by compiling returns none to send the statement
    // on to the forms after it.
    ir::IrStmt compile_select_stmt(const ShapeScope& shape_scope, const parse::SelectStmt& select);
    SelectForm classify_select(const parse::SelectStmt& select, const parse::Expr& result, bool distinct,
                               SelectForm from);
    // Whether the statement's filter or ordering reads, one by one, the objects
    // of a type whose paths the result reads.
    bool clauses_range_over(const parse::SelectStmt& select, const parse::Expr& result);
    [[gnu::noinline]] std::optional<ir::IrStmt> compile_select_form(const ShapeScope& shape_scope, SelectForm form,
                                                                    const parse::SelectStmt& select,
                                                                    const parse::Expr& result, bool distinct);
    // The forms compiled in files of their own.
    ir::IrStmt compile_statement_assertion_select(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                                  const parse::Expr& result,
                                                  bool distinct);
    ir::IrStmt compile_assertion_over_write(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                            const parse::FunctionCall& call, const parse::Stmt& statement,
                                            bool distinct);
    ir::IrStmt compile_object_set_membership_select(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                                    const parse::Expr& result,
                                                    bool distinct);
    ir::IrStmt compile_expression_over_path_select(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                                   const parse::Expr& result,
                                                   bool distinct);
    ir::IrStmt compile_type_test_select(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                        const parse::Expr& result, bool distinct);
    // stmt/binding_values_select.cpp: the with-binding of values an expression
    // reads value by value, outside aggregates, other than as its whole result;
    // null when it reads none.
    const std::string* binding_read_per_value(const parse::Expr& expr) const;
    ir::IrStmt compile_binding_values_select(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                             const parse::Expr& result, bool distinct);
    // The rows of the with-binding of values `name`, each read as its value by
    // `result` and the select's clauses.
    ir::IrPathSelect binding_values_path(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                         const parse::Expr& result, const std::string& name);
    ir::IrStmt compile_statement_subject_select(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                                const parse::Expr& result,
                                                bool distinct);
    std::optional<ir::IrStmt> try_compile_statement_field_select(const ShapeScope& shape_scope,
                                                                 const parse::SelectStmt& select,
                                                                 const parse::Expr& result, bool distinct);
    std::optional<ir::IrStmt> try_compile_shaped_walk_off(const ShapeScope& shape_scope,
                                                          const parse::SelectStmt& select, const parse::Expr& walk,
                                                          std::span<const parse::ShapeElement> elements,
                                                          bool distinct);
    // stmt/subject_type.cpp
    std::string dml_subject_type(const parse::Stmt& stmt);
    // The names a statement binds ahead of its subject (its `with` bindings, its
    // loop's variable), each with the value it names, innermost last.
    using StatementNames = std::vector<std::pair<std::string_view, const parse::Expr*>>;
    std::string dml_subject_type(const parse::Stmt& stmt, StatementNames names);
    std::optional<std::string> named_in_statement(const parse::Expr& subject, StatementNames names);
    std::string subject_type_name(const parse::Expr& subject);
    ir::IrExpr compile_subject_path_rows(const ShapeScope& shape_scope, std::span<const parse::PathStep> steps,
                                         std::string_view alias);
    // stmt/binding_lookup.cpp
    std::string cte_sql_name(std::string_view name) const;
    ir::IrSource::Cte cte_rows(std::string_view name) const;
    std::optional<std::string> cte_object_type(std::string_view name) const;
    // The kind of the rows of the CTE the binding `name` compiled into; none
    // when the name is bound otherwise or not at all.
    const ir::RowKind* cte_binding_type(std::string_view name) const;
    // The object type of the loop over objects whose variable `name` is.
    const std::string* loop_object_type(std::string_view name) const;
    // Whether the rows a compiled statement gives carry "__type__"; noting it for
    // the CTE (SQL name) the statement is written as; asking it of a CTE.
    bool rows_carry_type(const ir::IrStmt& stmt) const;
    void note_typed_rows(std::string_view cte, const ir::IrStmt& stmt);
    bool cte_rows_carry_type(std::string_view cte) const;
    bool is_value_binding(std::string_view name) const;
    std::optional<ir::IrExpr> resolve_cte_path(const parse::Path& path);
    // stmt/with.cpp: bindings, their CTE names and what reads of them need.
    bool cte_name_taken(std::string_view candidate, std::string_view base) const;
    std::string claim_in_cte_namespace(std::string_view base);
    std::string claim_cte_sql_name(std::string_view name);
    // The name of the loop whose variable is `var`: its rows' CTE name
    // (ir::loop_rows_name) is claimed, `var__n` when the rows of `var` are taken.
    std::string claim_loop_name(std::string_view var);
    // Notes that the CTE `cte` runs once per iteration of `loop`, if any; what
    // its definition carries as `correlated_to`.
    std::optional<std::string> correlate(std::string_view cte, const std::optional<std::string>& loop);
    std::string fresh_nested_cte_name();
    // The kind of a statement's rows (`ir::row_kind`), its values typed as the
    // compiler types them.
    static ir::RowKind stmt_row_kind(const ir::IrStmt& stmt);
    // Whether a statement yields one row or none, as far as its form tells.
    bool yields_at_most_one_row(const ir::IrStmt& stmt);
    void note_cte_cardinality(std::string_view name, const ir::IrStmt& stmt);
    // Binds `name` to the CTE `cte` of `stmt`, of the kind its rows are; that
    // kind, which the IR records beside it (`IrCteDef::row_kind`).
    ir::RowKind register_cte(std::string_view name, std::string_view cte, const ir::IrStmt& stmt);
    // The element `field` of every row of a binding of tuples, as a set; of the
    // row `row` alone, when given.
    ir::IrExpr tuple_element_of_rows(std::string_view binding, const std::vector<Binding::TupleElement>& elements,
                                     const std::string& field, const std::optional<std::string>& row = std::nullopt);
    // The value of the row of a binding of tuples that a statement ranges over.
    ir::IrExpr binding_row_value(std::string_view binding, const Binding::CteValues& values);
    void bind_cte(std::string_view name, std::string cte, ir::RowKind type,
                  std::optional<ir::IrFreeExpr> free_row = std::nullopt);
    std::optional<ir::IrExpr> resolve_cte_field_chain(std::string_view binding, std::span<const std::string> fields);
    // An element of a tuple nested in a binding of tuples (`(t.1).0`, `t.b.c`),
    // `fields` read in turn from the binding; none where the binding holds no
    // tuple literals or the chain has fewer than two fields.
    std::optional<ir::IrExpr> nested_tuple_element(std::string_view binding, std::span<const std::string> fields);
    ir::IrStmt compile_cte_binding_stmt(const ShapeScope& shape_scope, const parse::Expr& expr);
    ir::IrStmt hoist_binding_dml(ir::IrStmt stmt);
    // A nested binding's statement, and the innermost loop it reads, if any.
    std::pair<ir::IrStmt, std::optional<std::string>> compile_binding_in_scope(const ShapeScope& shape_scope,
                                                                               const parse::Expr& expr);
    bool bind_inline_if_correlated(std::string_view name, const parse::Expr& expr, ExprContext ctx);
    bool bind_empty_set(const ShapeScope& shape_scope, std::string_view name, const parse::Expr& expr);
    // A `with` inside the statement: its CTEs stay in output.cte_defs.
    ir::IrStmt compile_nested_with(const ShapeScope& shape_scope, const parse::WithStmt& with);
    // The top-level bindings: their CTEs in written order, each after those it reads.
    std::vector<ir::IrCteDef> compile_top_with(const ShapeScope& shape_scope, const parse::WithStmt& with);
    // One binding of a statement's top level appended to `out` under the SQL name
    // it claims, after the CTEs its compile hoisted (it reads them); its index in `out`.
    std::size_t append_top_binding(const ShapeScope& shape_scope, const parse::CteDef& binding,
                                   std::vector<ir::IrCteDef>& out);
    // stmt/entry.cpp: the fan-out of every schema type read through other tables.
    const std::shared_ptr<const ir::FanoutMap>& subtype_fanouts() const;
    // The output of a compiled statement: the CTEs given, then those the
    // compile created, with what the compiler collected on the way moved out.
    ir::IrOutput take_output(ir::IrStmt stmt, std::vector<ir::IrCteDef> ctes);
    // The rows of an update or delete and their search-index jobs (stmt/dml_rows.cpp).
    DmlRows compile_dml_rows(const ShapeScope& shape_scope, const parse::Expr& subject,
                             const std::optional<parse::Expr>& filter,
                             std::optional<parse::Expr> guard);
    std::vector<ir::SearchEnqueueInfo> dml_search_jobs(const schema::TypeDescriptor& type,
                                                       const std::vector<ir::IrPolyImplementor>& implementors,
                                                       std::string_view operation);
    // Delete (stmt/delete.cpp).
    ir::IrDelete compile_delete(const ShapeScope& shape_scope, const parse::DeleteStmt& stmt);
    // Update (stmt/update.cpp). The junction step fills the clears and link
    // mutations and leaves the elements that write columns in `remaining`.
    ir::IrUpdate compile_update(const ShapeScope& shape_scope, const parse::UpdateStmt& stmt);
    std::optional<ir::IrUpdate> try_update_over_path(const ShapeScope& shape_scope, const parse::UpdateStmt& stmt);
    std::optional<ir::IrUpdate> try_update_over_field_access(const ShapeScope& shape_scope,
                                                             const parse::UpdateStmt& stmt);
    void compile_update_junctions(const ShapeScope& shape_scope, const parse::UpdateStmt& stmt,
                                  const schema::TypeDescriptor& type,
                                  std::string_view alias, ir::IrUpdate& out,
                                  std::vector<parse::ShapeElement>& remaining);
    // Loops (stmt/for.cpp): a loop, and the value of its variable inside its body.
    ir::IrFor compile_for(const ShapeScope& shape_scope, const parse::ForStmt& stmt);
    ir::IrExpr for_var_ref(std::string_view name);
    // `x.city` of a loop over a named tuple's values: the member of the variable's
    // record; none when `name` is no such variable.
    std::optional<ir::IrExpr> loop_tuple_member(std::string_view name, std::span<const std::string> fields);
    // Insert (stmt/insert.cpp).
    ir::IrInsert compile_insert(const ShapeScope& shape_scope, const parse::InsertStmt& stmt);
    // The junction rows a link value adds for the new row.
    ir::IrMultiLinkMutation junction_write(const ShapeScope& shape_scope, const schema::TypeDescriptor& owner,
                                           std::string_view link,
                                           std::string_view target, const std::optional<std::string>& through,
                                           const parse::Expr& value, std::string_view alias, bool single);
    // Assignment rows: one (column, value) per element, for inserts, updates and
    // a conflict's `else` branch (stmt/assignments.cpp).
    std::vector<ir::NamedIrExpr> compile_assignments_rows(const ShapeScope& shape_scope,
                                                          std::span<const parse::ShapeElement> elements,
                                                          const schema::TypeDescriptor& owner, bool for_update,
                                                          std::string_view alias);
    // The values a statement's own elements write, against the types of the
    // properties they write; `rows` are those `compile_assignments_rows` made of
    // `elements`. A schema's defaults are its validation's to check.
    void check_assigned_types(std::span<const parse::ShapeElement> elements, std::span<const ir::NamedIrExpr> rows,
                              const schema::TypeDescriptor& owner);
    ir::IrExpr column_tuple_value(ir::IrExpr value, const schema::PropertyDescriptor& property,
                                  std::string_view owner_module);
    // Refuses a link value naming objects the rows of the link's target cannot
    // hold (stmt/link_targets.cpp): a key stored in a column, or the values of a
    // junction write.
    void check_link_key(const ir::IrExpr& key, const schema::TypeDescriptor& owner, std::string_view link,
                        std::string_view target) const;
    void check_link_values(const ir::IrMultiLinkValues& values, const schema::TypeDescriptor& owner,
                           std::string_view link, std::string_view target) const;
    // An insert's `unless conflict` clause (stmt/conflict.cpp): its target, and
    // the `else` branch as the existing row's updates and their condition.
    // The junction rows the `else` branch adds to the existing row join
    // `appends`, read off the insert's rows under `insert_alias`.
    ir::IrConflict compile_unless_conflict(const ShapeScope& shape_scope, const parse::UnlessConflict& clause,
                                           const schema::TypeDescriptor& type, std::string_view insert_alias,
                                           std::vector<ir::IrMultiLinkMutation>& appends);
    // A statement that writes, run once per iteration of `loop`, where `loop` is
    // a loop inside another: refused (stmt/with.cpp).
    void refuse_write_in_inner_loop(const std::optional<std::string>& loop) const;
    // The loop a statement that writes runs once per iteration of, given the
    // innermost loop it reads (`read`): that one, else the innermost loop whose
    // body holds it, as each iteration writes rows of its own; none outside
    // loops (stmt/with.cpp).
    std::optional<std::string> write_loop(const std::optional<std::string>& read) const;
    // `inserted` is the type whose table holds the conflicting row.
    std::pair<std::vector<ir::NamedIrExpr>, std::optional<ir::IrExpr>> compile_conflict_else(
        const ShapeScope& shape_scope, const parse::Expr& else_, const schema::TypeDescriptor& inserted,
        std::string_view insert_alias, std::vector<ir::IrMultiLinkMutation>& appends);
    std::vector<ir::NamedIrExpr> compile_assignments_for_update(const ShapeScope& shape_scope,
                                                                std::span<const parse::ShapeElement> elements,
                                                                const schema::TypeDescriptor& owner,
                                                                std::string_view alias);
    // Inlined defaults: the row of one, reading the insert's `assigned` values
    // in place of the new row (stmt/inlined_defaults.cpp).
    ir::NamedIrExpr compile_inlined_default_row(const ShapeScope& shape_scope, const parse::ShapeElement& element,
                                                std::span<const AssignedValue> assigned,
                                                const schema::TypeDescriptor& owner, std::string_view alias);
    // stmt/link_values.cpp: link values. A multi-link value as the rows a
    // junction write takes (its shapes without the implicit `id`); a
    // single-link value as the key stored in its column, none when the value is
    // an ordinary expression.
    ir::IrMultiLinkValues compile_multilink_values_inner(const ShapeScope& shape_scope, const parse::Expr& value,
                                                         const schema::TypeDescriptor& owner,
                                                         std::string_view owner_alias,
                                                         const schema::TypeDescriptor* through);
    std::optional<ir::IrExpr> compile_link_key(const ShapeScope& shape_scope, const parse::Expr& value,
                                               const schema::TypeDescriptor& owner,
                                               std::string_view owner_alias);
    ir::IrMultiLinkValues compile_multilink_shape(const ShapeScope& shape_scope, const parse::ShapeExpr& shape,
                                                  const schema::TypeDescriptor& owner,
                                                  std::string_view owner_alias, const schema::TypeDescriptor* through);
    ir::IrMultiLinkValues compile_multilink_subquery(const ShapeScope& shape_scope, const parse::Stmt& stmt,
                                                     const schema::TypeDescriptor& owner,
                                                     std::string_view owner_alias,
                                                     const schema::TypeDescriptor* through);
    ir::IrMultiLinkValues compile_multilink_path(const ShapeScope& shape_scope, const parse::Path& path);
    ir::IrExpr compile_link_subquery(const ShapeScope& shape_scope, const parse::Stmt& stmt);
    ir::IrExpr compile_link_branch(const ShapeScope& shape_scope, const parse::Expr& branch,
                                   const schema::TypeDescriptor& owner,
                                   std::string_view owner_alias);
    // stmt/nested_dml.cpp: data-modifying statements nested in values, hoisted
    // into CTEs, and the reads redirected to the rows they wrote.
    std::string hoist_nested_dml(const ShapeScope& shape_scope, const parse::Stmt& stmt);
    std::pair<std::string, std::string> hoist_dml_as_cte(const ShapeScope& shape_scope, const parse::Stmt& stmt);
    ir::IrExpr dml_as_value(const ShapeScope& shape_scope, const parse::Stmt& stmt);
    // A statement whose rows a select reads, hoisted: inside a loop, run once per
    // iteration; its rows noted as written (note_written_binding). The CTE's name.
    std::string hoist_selected_dml(const ShapeScope& shape_scope, const parse::Stmt& stmt);
    // `select (for … union (insert …))`: the loop as a CTE, and the subject that
    // reads it; none for any other subject.
    std::optional<parse::Expr> bind_mutating_loop_source(const ShapeScope& shape_scope, const parse::Expr& subject);
    JunctionOverrides junction_overrides_for(ir::IrStmt& stmt, std::string_view cte_name);
    // Foreign-key column of the rows of `stmt` -> the step of the rows a
    // statement nested in it made for that column.
    NameMap<std::string> keys_made_by_nested(const ir::IrStmt& stmt) const;
    // The CTE `cte` of an insert or an update (or a loop of them) whose rows are
    // read: noted with a copy of the statement (stmt/written_reads.cpp reads it);
    // and the statements whose junctions reads took made to hand on their rows.
    void note_written_binding(std::string_view cte, const ir::IrStmt& stmt);
    // Those CTEs among `ctes` and the CTEs nested in them, or nested in `stmt`;
    // and the link writes of `stmt` itself.
    void hand_on_read_back_links(std::vector<ir::IrCteDef>& ctes) const;
    void hand_on_read_back_links(ir::IrStmt& stmt) const;
    static void hand_on_own_read_back_links(ir::IrStmt& stmt);

    // stmt/written_reads.cpp: reads of what a statement wrote. Every read of a
    // link takes its source here: a junction the statement writes as it leaves
    // it, the row of a walk from the statement's rows from its CTE, the object
    // a single link of such a row holds from the nested statement that made it.
    // The junction `junction` (a table, the tables of a type and its subtypes)
    // as a read takes it; `targets`, when given, then reads also the objects the
    // statement made as the link's targets.
    ir::IrSource::From junction_as_read(ir::IrSource::From junction, ir::IrSource* targets = nullptr);
    // The target of the single link kept in `fk_column` of the row `alias`.
    void link_target_as_read(std::string_view alias, std::string_view fk_column, ir::IrSource& target) const;
    // The rows of one type read beside the statement rows under `alias` (a type
    // intersection's table): those statements' rows of that type in place of the
    // table's of the same id.
    void intersection_as_read(std::string_view alias, ir::IrSource& rows) const;
    // A walk tied to the row `alias` (correlate_path_select), or one whose root
    // is a CTE of written rows (`alias` its own): its root and first single
    // links read so.
    void read_walk_from_written_rows(ir::IrPathSelect& walk, std::string_view alias) const;
    // Whether reads that may meet links a statement wrote, or objects its nested
    // statements made, compile now: forms that read the tables alone are not
    // taken then.
    bool reading_writes() const;
    // The statement noted for the rows of a CTE, none for any other rows.
    ir::IrStmt* written_statement(const ir::IrSource::From& rows);

private:
    Compiler(const schema::SchemaDescriptor& schema, bool allow_user_specified_id);

    // stmt/link_targets.cpp: what a link value names, and the check over it.
    const ir::RowKind* cte_rows_type(std::string_view cte) const;
    // The concrete types whose rows a read of the type gives.
    std::vector<std::string> stored_types(const schema::TypeDescriptor& type) const;
    // Refuses a union a sub-select reads as its common type's rows, unless those
    // are exactly the union's.
    void refuse_union_read_as(const parse::Expr& union_expr, std::string_view common);
    void key_object_types(const ir::IrExpr& key, std::vector<std::string>& out) const;
    void value_object_types(const ir::IrMultiLinkValues& values, std::vector<std::string>& out) const;
    void check_link_targets(std::span<const std::string> given, const schema::TypeDescriptor& owner,
                            std::string_view link, std::string_view target) const;

    friend class PathWalker;     // path/walker.cpp
    friend class ReadingWrites;  // stmt/written_reads.hpp
    friend struct CompilerProbe;  // tests/cpp/support/compiler_probe.hpp

    // ------------------------------------------------------------------------
    // State. Fields in their fixed order; the schema, counters and flags after.
    // Private: the construct files are members of the class; the helper
    // classes of two of them and the compiler's own tests are its friends.
    // What is handed on is one member (output); where an expression stands is
    // in its ExprContext; what the shapes and clauses under a construct take
    // from the constructs around it (the declared shape, the implicit `id`, the
    // `detached` mark) is in the ShapeScope passed down (shape_scope.hpp).

    // What the compile hands on: parameters, CTEs, globals, warnings.
    CompileOutput output;
    // The names bound by the statement, in the scopes open (scope.hpp).
    Scopes scopes;
    std::optional<parse::Expr> insert_guard;
    std::optional<parse::Expr> update_guard;
    std::optional<parse::Expr> delete_guard;
    std::vector<std::string> computed_stack;
    std::vector<SelectAnchor> anchors;
    NameSet cte_namespace;
    std::vector<std::string> loop_ctes;
    std::vector<std::optional<std::pair<std::string, std::string>>> link_prop_scopes;
    std::vector<parse::SortExpr> pending_order_by;
    // The schema's functions that take the globals JSON (schema::FunctionNameSet),
    // borrowed from the schema or the caller for the whole compile.
    std::optional<std::reference_wrapper<const std::set<std::string, std::less<>>>> globals_fns;
    JunctionOverrides junction_overrides;
    // "__global__{}" of the computed globals whose text is being compiled.
    NameSet computed_globals_in_progress;
    // The aliases and computed globals whose stored queries are being expanded
    // as select subjects, innermost last: a query that reaches itself is refused.
    std::vector<std::string> expanding_subjects;
    // The row alias of a `group` whose projection compiles: an aggregate over
    // that row's own pointers aggregates the group's elements.
    std::optional<std::string> grouped_alias;
    // While reads of such a statement's rows compile: their row aliases.
    NameMap<WrittenRows> written_row_aliases;
    // The comparisons that stand as conditions of the filters under way (joined
    // to them by `and` and `or` alone): unknown drops their row as false does.
    std::unordered_set<const parse::BinOp*> filter_conditions;
    // The type tests (`x is T`) that so stand.
    std::unordered_set<const parse::Expr::TypeIs*> filter_type_tests;
    // "alias.column" of the columns read off a row that hold a value in every
    // row (required properties and links): comparing them needs no test for a
    // missing value.
    NameSet required_columns;

    const schema::SchemaDescriptor& schema;
    std::uint64_t alias_counter = 0;
    std::uint64_t nested_cte_counter = 0;
    std::uint64_t any_or_all_depth = 0;
    std::uint64_t all_depth = 0;
    // Levels of compile_stmt and compile_expr_ctx under way (nesting.hpp).
    std::uint32_t nesting_depth = 0;
    bool in_function_body = false;
    bool allow_user_specified_id = false;
    // The row an insert makes while its values compile: no value can read it.
    std::string inserting_alias;
    // Read once, when the compiler is made.
    DebugSwitches debug;
};


// A construct whose compiler has not been written yet. Every call of this is
// replaced when the construct is built; it is never a user error.
[[noreturn]] void not_built(std::string_view construct);

}  // namespace zorva::compiler
