// The constructors of the kinds types that must not be defined in ir.hpp: there
// they would need the special members of types that are still incomplete at that
// point of the header.
#include <utility>

#include "core/ir/ir.hpp"

namespace zorva::ir {

SetOpMode::SetOpMode(Node n) : node(std::move(n)) {}
IrExpr::IrExpr(Node n) : node(std::move(n)) {}
IrMultiLinkJoin::IrMultiLinkJoin(Node n) : node(std::move(n)) {}
IrSingleLinkCorrelation::IrSingleLinkCorrelation(Node n) : node(std::move(n)) {}
IrShapePointer::IrShapePointer(Node n) : node(std::move(n)) {}
IrFreeExpr::IrFreeExpr(Node n) : node(std::move(n)) {}
IrRowSource::IrRowSource(Node n) : node(std::move(n)) {}
IrPathJoin::IrPathJoin(Node n) : node(std::move(n)) {}
IrPathResult::IrPathResult(Node n) : node(std::move(n)) {}
IrGroupOutput::IrGroupOutput(Node n) : node(std::move(n)) {}
IrArraySource::IrArraySource(Node n) : node(std::move(n)) {}
IrMultiLinkValueSource::IrMultiLinkValueSource(Node n) : node(std::move(n)) {}
IrForIterator::IrForIterator(Node n) : node(std::move(n)) {}
IrStmt::IrStmt(Node n) : node(std::move(n)) {}
IrGlobalCte::IrGlobalCte(Node n) : node(std::move(n)) {}

IrGlobalCte::IrGlobalCte() : node(Param{}) {}

}  // namespace zorva::ir
