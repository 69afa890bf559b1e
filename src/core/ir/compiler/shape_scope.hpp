#pragma once
// What the shapes and clauses compiled under a construct take from the
// constructs around it, however deep they are nested: a statement nested in a
// written value, a walk in the clauses of a select. Whoever changes one of them
// makes a local ShapeScope from its parent's and hands that down; the entry
// makes the root. Borrowed by reference (a parameter) or by pointer
// (ExprContext::shape): a scope lives in the frame of the construct that
// opened it.
#include <span>
#include <utility>

namespace zorva::parse {
struct ShapeElement;
}

namespace zorva::compiler {

struct ShapeScope {
    // The declared shape of the binding or select being read, whose computed
    // elements its clauses and paths may name; borrowed from the construct
    // that opened the scope.
    std::span<const parse::ShapeElement> declared_shape;
    // Whether a shape of an object type starts with its key as the implicit
    // `id`: not in the values a statement writes.
    bool implicit_id = true;
    // The `detached` mark of the select statement being compiled, which the
    // next select anchor under it takes: a cell the scopes under the statement
    // share, cleared by the first anchor; none outside a detached select.
    bool* detached = nullptr;

    // The same scope with `shape` as the declared shape.
    ShapeScope with_declared_shape(std::span<const parse::ShapeElement> shape) const noexcept {
        ShapeScope inner = *this;
        inner.declared_shape = shape;
        return inner;
    }

    // The scope of a select marked `detached`, its mark in `mark`.
    ShapeScope marked_detached(bool& mark) const noexcept {
        ShapeScope inner = *this;
        inner.detached = &mark;
        return inner;
    }
    // Whether the anchor pushed now reads its rows apart: the mark, taken, so
    // that no later anchor takes it too.
    bool take_detached() const noexcept { return detached != nullptr && std::exchange(*detached, false); }

    // The same scope, the implicit `id` left out.
    ShapeScope without_implicit_id() const noexcept {
        ShapeScope inner = *this;
        inner.implicit_id = false;
        return inner;
    }
};

}  // namespace zorva::compiler
