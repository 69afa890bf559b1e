#pragma once
// The forms a select statement takes, in the order they are tested
// (Compiler::classify_select). The first form whose test holds compiles the
// statement. A form marked "may fall through" can tell only by compiling: when
// its compile declines, the forms after it are tested in the same order.
#include <cstdint>

namespace zorva::compiler {

enum class SelectForm : std::uint8_t {
    // A shape over a shaped subject.
    AssertedFunctionShape,  // `assert_exists(f(…)) { … }`; may fall through
    ShapeMovedInside,       // a shape over `(select S { … })`, `(select A if C else B)`, a union
    ShapesFlattened,        // `(S { … }) { … }`
    GroupProjection,        // a shape over `(group …)`
    // `A ?? B` or `A if C else B` over sets of values.
    ValueSetConditional,
    // Names of aliases and globals, fields of parenthesised statements,
    // functions that yield objects, searches.
    Alias,
    QueryGlobal,     // may fall through
    StatementField,  // may fall through
    FunctionObjects,
    Search,
    // Casts: to an object type of the schema with a shape; to an object type,
    // an enum, a named tuple or a scalar of the schema.
    SchemaCastShape,
    Cast,
    // Paths: an enum member, fields of a bound free object, a walk of two or
    // more steps without or with a shape.
    EnumMember,
    BoundFieldPath,  // may fall through
    Walk,
    ShapedWalk,
    // Assertions over statements, aggregates over array parameters, `in` over
    // a set of objects, expressions over a path, type tests of a type's rows.
    StatementAssertion,
    UnpackedAggregate,  // may fall through
    ObjectSetMembership,
    ExpressionOverPath,
    TypeTest,
    ScalarUnion,
    // Fields of shapes, shapes over data-modifying statements and over selects
    // whose subject type has no name, a loop in parentheses.
    ShapeField,  // may fall through
    StatementSubject,
    Loop,
    // An expression over a with-binding of values whose filter or ordering
    // reads each of its values (`with v := {3, 1, 2} select v + 1 order by v`).
    BindingValues,
    // The rest: values with no object subject, or rows of objects.
    FreeRows,
    ObjectRows,
};

}  // namespace zorva::compiler
