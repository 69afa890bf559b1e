// The members that build, copy, move or destroy the `Node` of every kinds type
// but IrExpr (whose are in expr.cpp).
#include "core/ir/kinds_detail.hpp"

namespace zorva::ir {

ZORVA_IR_DEFINE_KIND_DEFAULTS(SetOpMode)
ZORVA_IR_DEFINE_KIND_DEFAULTS(IrMultiLinkJoin)
ZORVA_IR_DEFINE_KIND_DEFAULTS(IrSingleLinkCorrelation)
ZORVA_IR_DEFINE_KIND_DEFAULTS(IrShapePointer)
ZORVA_IR_DEFINE_KIND_DEFAULTS(IrFreeExpr)
ZORVA_IR_DEFINE_KIND_DEFAULTS(IrRowSource)
ZORVA_IR_DEFINE_KIND_DEFAULTS(IrPathJoin)
ZORVA_IR_DEFINE_KIND_DEFAULTS(IrPathResult)
ZORVA_IR_DEFINE_KIND_DEFAULTS(IrGroupOutput)
ZORVA_IR_DEFINE_KIND_DEFAULTS(IrArraySource)
ZORVA_IR_DEFINE_KIND_DEFAULTS(IrMultiLinkValueSource)
ZORVA_IR_DEFINE_KIND_DEFAULTS(IrForIterator)
ZORVA_IR_DEFINE_KIND_DEFAULTS(IrStmt)

// Not defaulted: `Param`'s member initialiser was not yet parsed where `Node` was
// instantiated, so `Node` has no default constructor.
IrGlobalCte::IrGlobalCte() : node(Param{}) {}
ZORVA_IR_DEFINE_KIND_COPIES(IrGlobalCte)
ZORVA_IR_DEFINE_KIND_NODE(IrGlobalCte)

}  // namespace zorva::ir
