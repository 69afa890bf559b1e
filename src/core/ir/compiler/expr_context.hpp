#pragma once
// The context an expression compiles in: the object whose pointers a relative
// path reads, the SQL alias of its row, where the expression stands and the
// shape scope it compiles under. A fact of the place is a field here rather
// than a flag of the compiler set and restored around calls. Passed by value;
// each sub-expression of the same scope gets a copy. The compilers of the
// expression kinds that compile_expr_ctx calls take it by reference instead: a
// copy there would be a slot in the frame of every level of nesting.
#include <string_view>

#include "core/ir/compiler/shape_scope.hpp"

namespace zorva::schema {
struct TypeDescriptor;
}

namespace zorva::compiler {

struct ExprContext {
    // None: the free context (no subject), as in a select without a schema subject.
    const schema::TypeDescriptor* subject_type = nullptr;
    // The subject row's alias; empty leaves column references unqualified. The
    // text is owned by whoever built the context and outlives the compile.
    std::string_view alias;
    // Where the expression stands: the value of a shape element or computed
    // pointer, where a comparison over a set gives one result per value and a
    // set-returning call a set of values. A clause inside it (a filter, a
    // statement's own clauses) compiles in a context of its own, without it.
    bool in_shape_expr = false;
    // Where the expression stands: the value of a type's row at statement
    // level, or a statement's value over the sets `??` gives beside a type's
    // path, each of whose values is a row of the statement. A comparison or
    // `and`/`or` over a multi-valued path or such a set answers once per value
    // there, not once for the row. A condition inside it (a conditional's, a
    // clause) compiles without it, but for a free statement's conditional,
    // chosen for each value of its condition.
    bool each_value = false;
    // Where the expression stands: a statement's own value, each of whose
    // values is a row of it (a free select's value, an element of its tuple),
    // and what is built of it there. An array over a set is one array per value
    // there, a row of its own; elsewhere (a free object's field, a written
    // value, a clause, a shape) an array's element is one value.
    bool statement_rows = false;
    // What the shapes and clauses compiled under the expression take from the
    // constructs around it (shape_scope.hpp); never null. Carried into every
    // context made inside, a clause's too.
    const ShapeScope* shape = nullptr;

    static ExprContext free(const ShapeScope& shape) noexcept {
        return {.subject_type = nullptr, .alias = {}, .in_shape_expr = false, .shape = &shape};
    }
    static ExprContext bound(const schema::TypeDescriptor& type, std::string_view alias,
                             const ShapeScope& shape) noexcept {
        return {.subject_type = &type, .alias = alias, .in_shape_expr = false, .shape = &shape};
    }
    bool is_free() const noexcept { return subject_type == nullptr; }
    // The same subject for a clause of its own (a filter): where the
    // expression around it stands is not carried in.
    ExprContext clause() const noexcept {
        return {.subject_type = subject_type, .alias = alias, .in_shape_expr = false, .shape = shape};
    }
    // The same context under another shape scope.
    ExprContext under(const ShapeScope& inner) const noexcept {
        ExprContext out = *this;
        out.shape = &inner;
        return out;
    }
    // A context keeps a pointer to its scope: never to a temporary one.
    static ExprContext free(ShapeScope&&) = delete;
    static ExprContext bound(const schema::TypeDescriptor&, std::string_view, ShapeScope&&) = delete;
    ExprContext under(ShapeScope&&) const = delete;
};

}  // namespace zorva::compiler
