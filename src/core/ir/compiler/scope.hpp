#pragma once
// The names a statement binds, and how long each lives. A construct that binds
// a name opens a scope (`Compiler::open_scope()`), binds in it, and compiles
// what may read the name while the scope is open; closing the scope (its guard
// going out of scope, the thrown failure included) drops every name bound in
// it, so that an outer binding of the same name is seen again. A read finds the
// innermost binding of a name and switches on its kind.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/ir/compiler/statement_ctes.hpp"
#include "core/ir/ir.hpp"
#include "core/ir/row_kind.hpp"
#include "core/parse/ast.hpp"

namespace zorva::schema {
struct TypeDescriptor;
}

namespace zorva::compiler {

// What one bound name stands for.
struct Binding : VariantAccess<Binding> {
    // A loop's variable while its body compiles.
    struct LoopVar {
        std::string source;                      // the loop, as its rows are named (ir/loop_rows.hpp)
        std::string pg_type;                     // the type of each element
        std::optional<std::string> object_type;  // an object loop: its "module::Type"
        std::optional<std::string> row_source;   // a loop over a with-binding: that binding's CTE
        // A loop over tuple literals, carried in their JSON form: each position's
        // name ("" in a tuple without names) and type ("" where it is not known),
        // as its first literal has them.
        std::vector<std::pair<std::string, std::string>> tuple_positions = {};
    };

    // A name bound straight to a compiled value instead of a CTE.
    struct Value {
        ir::IrExpr value;
    };
    // A parameter of the function whose body compiles, as it is read.
    struct FnParam {
        ir::IrExpr::FnParam param;
    };
    // `__new__` or `__old__` of a trigger or a rewrite: the row's type and the
    // row PostgreSQL gives the function ("NEW", "OLD").
    struct RowVar {
        const schema::TypeDescriptor* type = nullptr;
        std::string row;
    };

    // A `group` statement bound by `with`, compiled; a loop over it selects
    // its elements.
    struct Group {
        ir::IrGroup group;
    };
    // One key of the `group` whose projection compiles, as `.key.<name>`
    // reads it (`parse::Expr::GroupKey`). It is bound under the key's name but
    // is no name the query can read: `Scopes::find` passes over it, and only
    // `Scopes::group_key` finds it.
    struct GroupKey {
        ir::IrExpr value;
    };

    // A `with` binding compiled into a CTE, by what its rows are. What the
    // three kinds share: `type` is the kind of its rows (what `ir::row_kind`
    // gave the statement), `cte` the CTE's name in the SQL, which a rebinding
    // of the name may have changed.
    struct Cte {
        ir::RowKind type;
        std::string cte;
        // The statement may give more than one row: its values are a set.
        bool many = false;
        // The binding of a nested `with` or of a sub-select, as written: a
        // sub-select met again (a computed pointer read twice) reads the CTE it
        // made the first time.
        std::optional<parse::Expr> written = std::nullopt;
    };
    struct CteRows : Cte {
        // The computed elements the shape of a top-level binding declares,
        // which later selects of it can read.
        std::vector<parse::ShapeElement> declared = {};
    };
    // An element of the tuples a binding's rows hold: its name (empty for a
    // position), its type, whether the rows hold it in types of their own
    // (`{(1, 'a'), (2.5, 'b')}`), which no one record type reads, and whether it
    // is an array.
    struct TupleElement {
        std::string name;
        std::string pg_type;
        bool mixed = false;
        bool array = false;
        // The attribute of the row's record that holds it: "f1", "f2", … of a
        // literal's record, the member's name of a named tuple's composite.
        std::string attribute = {};
        // Where it is a tuple literal in every row: its own elements, alike.
        std::vector<TupleElement> members = {};
    };
    struct CteValues : Cte {
        // The one free row its statement selects, when it selects one.
        std::optional<ir::IrFreeExpr> free_row = std::nullopt;
        // For a set of tuple literals (`{(1, 'a'), (2, 'b')}`) or of a named
        // tuple's values (`User.address`): the elements of its rows' records.
        std::vector<TupleElement> tuple_elements = {};
        // While a statement ranges over the binding's rows (a filter or an
        // ordering reads each row's own elements): the alias of the row read.
        std::optional<std::string> row = std::nullopt;
    };
    struct SearchHits : Cte {  // `type` is the hits of the type searched
        std::vector<parse::ShapeElement> declared = {};  // as for CteRows
    };

    using Node = std::variant<LoopVar, Value, FnParam, RowVar, Group, GroupKey, CteRows, CteValues, SearchHits>;
    Node node;

    // What a binding compiled into a CTE carries, whichever its kind; none for
    // the other kinds.
    const Cte* cte() const noexcept;
    Cte* cte() noexcept;
    // Its rows' kind and its CTE's SQL name, as `cte()` gives them.
    const ir::RowKind* cte_type() const noexcept;
    const std::string* cte_name() const noexcept;
    // The elements declared on a binding read as objects; none for the other kinds.
    std::vector<parse::ShapeElement>* declared_shape() noexcept;

    template <class T>
        requires std::is_constructible_v<Node, T&&>
    Binding(T&& kind) /* NOLINT(google-explicit-constructor) */ : node(std::forward<T>(kind)) {}
};

// The chain of open scopes, innermost last. A binding found stays where it is
// until its scope closes: bindings made after it do not move it.
class Scopes {
public:
    // Closes the scope it opened when it goes.
    class [[nodiscard]] Guard {
    public:
        explicit Guard(Scopes& scopes) noexcept;
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        Scopes& scopes_;
        std::size_t outer_start_;
        std::size_t outer_size_;
    };

    // The loops a compile reads: through a loop's variable, or through a CTE
    // computed once per iteration of it. A binding or a hoisted statement that
    // reads a loop runs once per iteration of it; what it read is seen by the
    // reads tracked around it too, when it closes, the thrown failure included.
    class [[nodiscard]] LoopReads {
    public:
        explicit LoopReads(const Scopes& scopes);
        ~LoopReads();
        LoopReads(const LoopReads&) = delete;
        LoopReads& operator=(const LoopReads&) = delete;

        // The loops read through their variables since it opened.
        const NameSet& through_variables() const noexcept;
        // Whether `loop` was read, through its variable or a CTE, since it opened.
        bool read(std::string_view loop) const noexcept;

    private:
        const Scopes& scopes_;
        std::size_t frame_;
    };
    // A read of the loop `loop` (`IrFor::var_name`), by its variable or by a
    // CTE computed once per iteration of it: the reads tracked see it.
    void read_loop_variable(std::string_view loop) const;
    void read_loop_cte(std::string_view loop) const;

    // The innermost binding of `name`; none when no open scope binds it. A
    // group key is never one.
    const Binding* find(std::string_view name) const noexcept;
    Binding* find(std::string_view name) noexcept;
    // The innermost binding of `name` when it is of kind `T`.
    template <class T>
    const T* find_as(std::string_view name) const noexcept {
        const Binding* b = find(name);
        return b != nullptr ? b->get_if<T>() : nullptr;
    }
    // The innermost binding compiled into the CTE of SQL name `cte`; none when
    // no open scope binds a name to it.
    const Binding* find_cte(std::string_view cte) const noexcept;
    // The key `name` of the innermost group projection open, when it has one.
    const Binding::GroupKey* group_key(std::string_view name) const noexcept;
    // Binds `name` in the innermost scope, in place of its binding there if any
    // (a group key in place of a key only, a name of a name only).
    Binding& bind(std::string_view name, Binding binding);
    // Whether no name is bound at all.
    bool empty() const noexcept { return entries_.empty(); }

    // The statement's CTEs, which a CTE binding names by `Binding::Cte::cte`
    // and which outlive the scope of any name bound to them.
    StatementCtes& ctes() noexcept { return ctes_; }
    const StatementCtes& ctes() const noexcept { return ctes_; }

private:
    struct Entry {
        std::string name;
        Binding binding;
    };
    // Each entry on its own, so that binding more moves none; most compiles
    // bind nothing, and an empty chain costs no allocation.
    std::vector<std::unique_ptr<Entry>> entries_;
    std::size_t start_ = 0;  // where the innermost scope's entries begin
    StatementCtes ctes_;
    // What each open LoopReads saw, innermost last. Reads are noted from
    // lookups that otherwise only read the compiler.
    struct LoopReadFrame {
        NameSet variables;
        NameSet ctes;
    };
    mutable std::vector<LoopReadFrame> loop_reads_;
};

}  // namespace zorva::compiler
