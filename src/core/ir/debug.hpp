/*
 * Gives each IR type on one list an append_debug overload, which adds the value's text to a string
 * the caller owns, and wraps that in debug_text, which returns a new string. The list is a macro
 * that takes another macro: it is expanded here to declare append_debug, in debug_detail.hpp to
 * declare dbg::put, and in debug_basic.cpp to define append_debug as a call to dbg::put. A value
 * passes from debug_text to append_debug to put, and put calls itself on the members. No state is
 * kept between calls, and text already in the caller's string stays in front of what is added.
 */
#pragma once
// The one-line diagnostic text of every IR type, for internal-error messages and
// tests: a record as `IrSource { row_kind: Objects { type: "default::User" }, ... }`
// with its members in declaration order, a kind with members as
// `Bound { source: ..., shape: [...] }`, a kind with a payload as
// `Select(IrSelect { ... })`, a kind without either by its bare name (`Asc`), texts
// quoted, lists in brackets, optionals as `None` / `Some(...)`. Nothing stores,
// parses or compares this text.
#include <string>

#include "core/ir/ir.hpp"

// Calls X once per type. A type added here gets its append_debug declared and defined and its
// dbg::put declared by the expansions, but the body of that put must be written by hand in one of
// the debug_*.cpp files, or the program does not link. The name must resolve inside both zorva::ir
// and zorva::ir::dbg. Order does not matter, since the expansions are independent declarations.
// Each line but the last ends in a backslash, and lines are joined before comments are removed, so
// a // comment between entries would swallow the rest of the list.
#define ZORVA_IR_DEBUG_TYPES(X)                                                                                   \
    X(IrLiteral)                                                                                                  \
    X(SetOpKind)                                                                                                  \
    X(SetOpMode)                                                                                                  \
    X(IrFunctionCall)                                                                                             \
    X(IrExpr)                                                                                                     \
    X(IrBinOp)                                                                                                    \
    X(IrUnaryOp)                                                                                                  \
    X(IrIfElse)                                                                                                   \
    X(TupleCastShape)                                                                                             \
    X(IrTypeCast)                                                                                                 \
    X(IrPolyImplementor)                                                                                          \
    X(IrPolyFanout)                                                                                               \
    X(RowKind)                                                                                                    \
    X(IrSource)                                                                                                   \
    X(IrSortDir)                                                                                                  \
    X(IrNulls)                                                                                                    \
    X(IrSort)                                                                                                     \
    X(IrLockStrength)                                                                                             \
    X(IrLockWait)                                                                                                 \
    X(IrLockClause)                                                                                               \
    X(IrSelect)                                                                                                   \
    X(IrMultiLinkJoin)                                                                                            \
    X(IrSingleLinkCorrelation)                                                                                    \
    X(IrLinkProp)                                                                                                 \
    X(IrScalarPointer)                                                                                            \
    X(IrSingleLinkPointer)                                                                                        \
    X(IrMultiLinkPointer)                                                                                         \
    X(IrComputedPointer)                                                                                          \
    X(IrScalarSetPointer)                                                                                         \
    X(IrShapePointer)                                                                                             \
    X(IrAssertedPointer)                                                                                          \
    X(IrFreeExpr)                                                                                                 \
    X(IrRowSource)                                                                                                \
    X(IrPathJoin)                                                                                                 \
    X(IrPathResult)                                                                                               \
    X(IrPathSelect)                                                                                               \
    X(IrFunctionSelect)                                                                                           \
    X(IrGroupProjection)                                                                                          \
    X(IrGroupOutput)                                                                                              \
    X(IrGroup)                                                                                                    \
    X(IrArraySource)                                                                                              \
    X(IrVectorSearch)                                                                                             \
    X(IrFtsSearch)                                                                                                \
    X(IrConflict)                                                                                                 \
    X(IrRewrite)                                                                                                  \
    X(SearchEnqueueInfo)                                                                                          \
    X(VectorEnqueueInfo)                                                                                          \
    X(IrMultiLinkClear)                                                                                           \
    X(IrMultiLinkValueSource)                                                                                     \
    X(IrMultiLinkValues)                                                                                          \
    X(IrMultiLinkMutation)                                                                                        \
    X(IrInsert)                                                                                                   \
    X(IrUpdate)                                                                                                   \
    X(IrDelete)                                                                                                   \
    X(IrForIterator)                                                                                              \
    X(IrFor)                                                                                                      \
    X(IrStmt)                                                                                                     \
    X(IrCteDef)                                                                                                   \
    X(IrComputedGlobalCte)                                                                                        \
    X(IrGlobalCte)                                                                                                \
    X(IrOutput)

namespace zorva::ir {

// For IrSort this expands to `void append_debug(std::string& out, const IrSort& v);`. The helper
// macro is dropped straight after use, while ZORVA_IR_DEBUG_TYPES stays defined because
// debug_detail.hpp and debug_basic.cpp expand it again with macros of their own.
#define ZORVA_IR_DECLARE_DEBUG(T) void append_debug(std::string& out, const T& v);
// Expanded inside zorva::ir, so the unqualified type names resolve and the overloads are members
// of that namespace, as their definitions in debug_basic.cpp need. There is no semicolon here
// because each expansion already ends in one. Standing before debug_text, the declarations are
// visible to the call in its body.
ZORVA_IR_DEBUG_TYPES(ZORVA_IR_DECLARE_DEBUG)
#undef ZORVA_IR_DECLARE_DEBUG

template <class T>
std::string debug_text(const T& v) {
    // Starts empty, so the result is the text of this one value. A caller composing a longer
    // message can pass its own string to append_debug instead and skip this temporary.
    std::string out;
    // The overload is picked by the static type T, at compile time. A type with no overload and no
    // conversion to a listed one is rejected here instead of printing something vague. For an
    // IrSortDir of numeric value 1 the call runs through put and put_name and leaves `Desc` in the
    // string.
    append_debug(out, v);
    // A local returned by name is moved or built in place, so a long dump is not copied on the way
    // out.
    return out;
}

}  // namespace zorva::ir
