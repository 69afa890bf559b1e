#pragma once
// An expression over the object's walks read per combination of the elements
// of their multi-valued steps (quantified_walks.cpp).
#include <vector>

#include "core/ir/ir.hpp"
#include "core/parse/ast.hpp"

namespace zorva::compiler {

struct WalkCombinations {
    // The elements of each multi-valued step the walks pass, outermost first,
    // each correlated to its owner's row: the object's, or an outer level's.
    std::vector<ir::IrPathSelect> levels;
    // The expression over one combination, reading each level's row.
    ir::IrExpr value;
    // Whether a walk reads the elements themselves (by their ids).
    bool reads_objects = false;
};

// A call that is one value for the object whatever it reads (an aggregate, a
// quantifier, an assertion) or that gives rows of its own: read as it stands,
// not per combination.
bool read_whole(const parse::FunctionCall& call);

// A test read value by value: a comparison, `and`, `or` or `not`.
bool is_truth_test(const parse::Expr& e);

// The values the expression takes over every combination, as one array; a
// combination where it has no value gives none.
ir::IrExpr combination_values(WalkCombinations combinations);

}  // namespace zorva::compiler
