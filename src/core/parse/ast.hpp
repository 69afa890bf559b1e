#pragma once
// The syntax tree of Vexl. Every node exclusively owns its children; copying a
// node copies its whole subtree, and equality is structural. Copying, comparing,
// destroying and printing walk long left-deep chains (the operands of a
// left-associative operator, chains of postfix forms) in a loop, so a flat chain
// of any length never exhausts the stack.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "common/variant_access.hpp"
#include "core/parse/ops.hpp"

namespace zorva::parse {

struct Expr;
struct Stmt;
struct BinOp;
struct UnaryOp;
struct TypeCast;
struct IfElse;
struct ShapeExpr;
struct ShapeElement;
struct SortExpr;
struct TupleTypeElement;

// An owning reference to exactly one T that copies deeply and compares by
// content. Only a moved-from Box is empty; such a box may only be destroyed or
// assigned to.
template <class T>
class Box {
public:
    Box(T value) : p_(std::make_unique<T>(std::move(value))) {}  // NOLINT(google-explicit-constructor)
    Box(const Box& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
    Box(Box&&) noexcept = default;
    Box& operator=(const Box& o) {
        if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
        return *this;
    }
    Box& operator=(Box&&) noexcept = default;
    ~Box() = default;

    // A box holding a value-initialised T, made in place (no temporary T).
    static Box make() {
        Box b;
        b.p_ = std::make_unique<T>();
        return b;
    }

    T& operator*() noexcept { return *p_; }
    const T& operator*() const noexcept { return *p_; }
    T* operator->() noexcept { return p_.get(); }
    const T* operator->() const noexcept { return p_.get(); }
    T* get() noexcept { return p_.get(); }
    const T* get() const noexcept { return p_.get(); }

    friend bool operator==(const Box& a, const Box& b) {
        if (!a.p_ || !b.p_) return a.p_ == b.p_;
        return *a.p_ == *b.p_;
    }

private:
    Box() = default;

    std::unique_ptr<T> p_;
};

// (name, expression), kept in written order: named-tuple elements, keyword
// arguments, the "using" clause of a group.
using NamedExpr = std::pair<std::string, Expr>;

enum class Splat : std::uint8_t { Shallow, Deep };
enum class ShapeOp : std::uint8_t { Assign, Append, Remove };
enum class SortDirection : std::uint8_t { Asc, Desc };
enum class NonesOrder : std::uint8_t { First, Last };
enum class LockStrength : std::uint8_t { Update, NoKeyUpdate, Share, KeyShare };
enum class LockWait : std::uint8_t { Block, NoWait, SkipLocked };

struct ObjectRef {
    std::optional<std::string> module;
    std::string name;

    // "module::name" when a module is present (even an empty one), else the name.
    std::string qualified_name() const;

    friend bool operator==(const ObjectRef&, const ObjectRef&);
};

struct PathStep {
    struct Name {
        std::string name;
        friend bool operator==(const Name&, const Name&);
    };
    struct TypeIntersection {
        ObjectRef type;
        friend bool operator==(const TypeIntersection&, const TypeIntersection&);
    };
    struct LinkProp {
        std::string name;
        friend bool operator==(const LinkProp&, const LinkProp&);
    };
    struct Backlink {
        std::string name;
        friend bool operator==(const Backlink&, const Backlink&);
    };
    using Node = std::variant<Name, TypeIntersection, LinkProp, Backlink>;
    Node node;
    friend bool operator==(const PathStep&, const PathStep&);
};

struct Path {
    std::vector<PathStep> steps;
    bool partial = false;

    // [Name(name)], not partial: a bare name.
    static Path absolute(std::string name);
    // [Name(name)], partial: ".name" on the current subject.
    static Path relative(std::string name);
    friend bool operator==(const Path&, const Path&);
};

// Str, Int, Float, Bool. Int and Float never compare equal; Float compares by
// IEEE equality (NaN unequal to itself, 0.0 equal to -0.0).
struct Literal {
    using Value = std::variant<std::string, std::int64_t, double, bool>;
    Value value;
    friend bool operator==(const Literal&, const Literal&);
};

struct TypeExpr {
    struct Named {
        std::optional<std::string> module;
        std::string name;
        friend bool operator==(const Named&, const Named&);
    };
    struct Tuple {
        std::vector<TupleTypeElement> elements;
        friend bool operator==(const Tuple&, const Tuple&);
    };
    struct Array {
        Box<TypeExpr> element;
        friend bool operator==(const Array&, const Array&);
    };
    using Node = std::variant<Named, Tuple, Array>;
    Node node;
    friend bool operator==(const TypeExpr&, const TypeExpr&);
};

struct TupleTypeElement {
    std::optional<std::string> name;
    Box<TypeExpr> ty;
    friend bool operator==(const TupleTypeElement&, const TupleTypeElement&);
};

struct FunctionCall {
    std::optional<std::string> module;
    std::string name;
    std::vector<Expr> args;
    std::vector<NamedExpr> kwargs;
    friend bool operator==(const FunctionCall&, const FunctionCall&);
};

// The kinds of Expr, in the order of its variant, for dispatch by `switch`.
enum class ExprKind : std::uint8_t {
    Path, Shape, BinOp, UnaryOp, FunctionCall, TypeCast, IfElse, Literal, Parameter, Tuple, NamedTuple, Array, Set,
    SubQuery, Union, Except, Intersect, Global, Index, Slice, FieldAccess, PathStepOn, TupleIndex, Detached, TypeIs,
    GroupKey,
};

struct Expr : VariantAccess<Expr, ExprKind> {
    // Variant payloads that have no record of their own.
    struct Parameter {
        std::string name;
        friend bool operator==(const Parameter&, const Parameter&);
    };
    struct Tuple {
        std::vector<Expr> elements;
        friend bool operator==(const Tuple&, const Tuple&);
    };
    struct NamedTuple {
        std::vector<NamedExpr> elements;
        friend bool operator==(const NamedTuple&, const NamedTuple&);
    };
    struct Array {
        std::vector<Expr> elements;
        friend bool operator==(const Array&, const Array&);
    };
    struct Set {
        std::vector<Expr> elements;
        friend bool operator==(const Set&, const Set&);
    };
    struct SubQuery {
        Box<Stmt> stmt;
        friend bool operator==(const SubQuery&, const SubQuery&);
    };
    struct Union {
        Box<Expr> left;
        Box<Expr> right;
        friend bool operator==(const Union&, const Union&);
    };
    struct Except {
        Box<Expr> left;
        Box<Expr> right;
        friend bool operator==(const Except&, const Except&);
    };
    struct Intersect {
        Box<Expr> left;
        Box<Expr> right;
        friend bool operator==(const Intersect&, const Intersect&);
    };
    struct Global {
        std::string name;
        friend bool operator==(const Global&, const Global&);
    };
    struct Index {
        Box<Expr> expr;
        Box<Expr> index;
        friend bool operator==(const Index&, const Index&);
    };
    struct Slice {
        Box<Expr> expr;
        std::optional<Box<Expr>> lower;
        std::optional<Box<Expr>> upper;
        friend bool operator==(const Slice&, const Slice&);
    };
    struct FieldAccess {
        Box<Expr> expr;
        std::string field;
        friend bool operator==(const FieldAccess&, const FieldAccess&);
    };
    struct PathStepOn {
        Box<Expr> expr;
        Box<PathStep> step;
        friend bool operator==(const PathStepOn&, const PathStepOn&);
    };
    struct TupleIndex {
        Box<Expr> expr;
        std::uint64_t index = 0;
        friend bool operator==(const TupleIndex&, const TupleIndex&);
    };
    struct Detached {
        Box<Expr> expr;
        friend bool operator==(const Detached&, const Detached&);
    };
    struct TypeIs {
        Box<Expr> expr;
        TypeExpr ty;
        friend bool operator==(const TypeIs&, const TypeIs&);
    };
    // The key `name` of the group whose projection compiles: what the group's
    // rewrite puts for `.key.<name>`. The parser never makes one, so no name a
    // query writes can stand for a key, nor a key hide one.
    struct GroupKey {
        std::string name;
        friend bool operator==(const GroupKey&, const GroupKey&);
    };

    // The 26 variants in declaration order.
    using Node = std::variant<Path, Box<ShapeExpr>, Box<BinOp>, Box<UnaryOp>, FunctionCall, Box<TypeCast>,
                              Box<IfElse>, Literal, Parameter, Tuple, NamedTuple, Array, Set, SubQuery, Union,
                              Except, Intersect, Global, Index, Slice, FieldAccess, PathStepOn, TupleIndex,
                              Detached, TypeIs, GroupKey>;
    Node node;

    Expr() = default;  // an empty, non-partial Path
    // Defined out of line: clang instantiates the variant's move here, which needs
    // the boxed records complete.
    explicit Expr(Node n) noexcept;
    // From any variant payload, and from a record the variant holds boxed
    // (Expr(BinOp{...}) boxes the BinOp).
    template <class T>
        requires ::zorva::detail::is_alternative_v<std::remove_cvref_t<T>, Node>
    Expr(T&& alt) : node(std::forward<T>(alt)) {}  // NOLINT(google-explicit-constructor)
    template <class T>
        requires ::zorva::detail::is_alternative_v<Box<std::remove_cvref_t<T>>, Node>
    Expr(T&& rec) : node(Box<std::remove_cvref_t<T>>(std::forward<T>(rec))) {}  // NOLINT(google-explicit-constructor)
    Expr(const Expr& o);
    Expr(Expr&& o) noexcept;
    Expr& operator=(const Expr& o);
    Expr& operator=(Expr&& o) noexcept;
    ~Expr();

    friend bool operator==(const Expr&, const Expr&);
};

struct BinOp {
    Expr left;
    BinOpKind op = BinOpKind::Add;
    Expr right;
    friend bool operator==(const BinOp&, const BinOp&);
};

struct UnaryOp {
    UnaryOpKind op = UnaryOpKind::Not;
    Expr operand;
    friend bool operator==(const UnaryOp&, const UnaryOp&);
};

struct IfElse {
    Expr if_expr;
    Expr condition;
    Expr else_expr;
    friend bool operator==(const IfElse&, const IfElse&);
};

struct TypeCast {
    Expr expr;
    TypeExpr ty;
    friend bool operator==(const TypeCast&, const TypeCast&);
};

struct SortExpr {
    Expr expr;
    SortDirection direction = SortDirection::Asc;
    NonesOrder nones = NonesOrder::Last;
    friend bool operator==(const SortExpr&, const SortExpr&);
};

struct ShapeElement {
    Path path;
    std::optional<Splat> splat;
    std::optional<std::vector<ShapeElement>> nested;
    std::optional<Expr> compexpr;
    ShapeOp op = ShapeOp::Assign;
    std::optional<Expr> filter;
    std::vector<SortExpr> order_by;
    std::optional<Expr> offset;
    std::optional<Expr> limit;
    std::optional<std::uint64_t> marker_offset;
    friend bool operator==(const ShapeElement&, const ShapeElement&);
};

struct ShapeExpr {
    std::optional<Expr> expr;
    std::vector<ShapeElement> elements;
    std::optional<std::uint64_t> marker_offset;
    friend bool operator==(const ShapeExpr&, const ShapeExpr&);
};

struct LockClause {
    LockStrength strength = LockStrength::Update;
    LockWait wait = LockWait::Block;
    friend bool operator==(const LockClause&, const LockClause&);
};

struct UnlessConflict {
    std::optional<Expr> on;
    std::optional<Expr> else_;
    friend bool operator==(const UnlessConflict&, const UnlessConflict&);
};

struct CteDef {
    std::string name;
    Expr expr;
    friend bool operator==(const CteDef&, const CteDef&);
};

struct SelectStmt {
    Expr result;
    std::optional<Expr> filter;
    std::vector<SortExpr> order_by;
    std::optional<Expr> offset;
    std::optional<Expr> limit;
    std::optional<LockClause> lock;
    friend bool operator==(const SelectStmt&, const SelectStmt&);
};

struct InsertStmt {
    ObjectRef subject;
    std::vector<ShapeElement> shape;
    std::optional<UnlessConflict> unless_conflict;
    friend bool operator==(const InsertStmt&, const InsertStmt&);
};

struct UpdateStmt {
    Expr subject;
    std::optional<Expr> filter;
    std::vector<ShapeElement> shape;
    friend bool operator==(const UpdateStmt&, const UpdateStmt&);
};

struct DeleteStmt {
    Expr subject;
    std::optional<Expr> filter;
    friend bool operator==(const DeleteStmt&, const DeleteStmt&);
};

struct GroupStmt {
    Expr subject;
    std::optional<std::vector<ShapeElement>> shape;
    std::vector<NamedExpr> using_;  // the "using" clause; the debug text spells it `using`
    std::vector<Expr> by;
    std::optional<Expr> filter;
    std::vector<SortExpr> order_by;
    std::optional<Expr> offset;
    std::optional<Expr> limit;
    friend bool operator==(const GroupStmt&, const GroupStmt&);
};

struct WithStmt {
    std::vector<CteDef> aliases;
    Box<Stmt> stmt;
    friend bool operator==(const WithStmt&, const WithStmt&);
};

struct ForStmt {
    std::string var;
    bool optional = false;
    Expr iterator;
    Box<Stmt> body;
    friend bool operator==(const ForStmt&, const ForStmt&);
};

// The kinds of Stmt, in the order of its variant, for dispatch by `switch`.
enum class StmtKind : std::uint8_t { Select, Insert, Update, Delete, Group, With, For, Analyze };

struct Stmt : VariantAccess<Stmt, StmtKind> {
    struct Analyze {
        Box<Stmt> stmt;
        friend bool operator==(const Analyze&, const Analyze&);
    };
    // The 8 variants in declaration order.
    using Node = std::variant<SelectStmt, InsertStmt, UpdateStmt, DeleteStmt, GroupStmt, WithStmt, ForStmt, Analyze>;
    Node node;

    explicit Stmt(Node n) noexcept : node(std::move(n)) {}
    template <class T>
        requires ::zorva::detail::is_alternative_v<std::remove_cvref_t<T>, Node>
    Stmt(T&& alt) : node(std::forward<T>(alt)) {}  // NOLINT(google-explicit-constructor)
    Stmt(const Stmt&) = default;
    Stmt(Stmt&&) noexcept = default;
    // Both assignments take the source before releasing the old contents, so a
    // statement may be assigned a statement nested inside it.
    Stmt& operator=(const Stmt& o);
    Stmt& operator=(Stmt&& o) noexcept;
    ~Stmt() = default;

    friend bool operator==(const Stmt&, const Stmt&);
};

}  // namespace zorva::parse
