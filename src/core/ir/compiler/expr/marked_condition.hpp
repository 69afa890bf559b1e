#pragma once
// A condition of a filter, marked so while a form of it written otherwise
// compiles in its place (expr/filter.cpp says what a marked condition may be).
#include <unordered_set>

#include "core/parse/ast.hpp"

namespace zorva::compiler {

class [[nodiscard]] MarkedCondition {
public:
    MarkedCondition(std::unordered_set<const parse::BinOp*>& marked, const parse::BinOp& b) : marked_(marked), b_(&b) {
        marked_.insert(b_);
    }
    ~MarkedCondition() { marked_.erase(b_); }
    MarkedCondition(const MarkedCondition&) = delete;
    MarkedCondition& operator=(const MarkedCondition&) = delete;

private:
    std::unordered_set<const parse::BinOp*>& marked_;
    const parse::BinOp* b_;
};

}  // namespace zorva::compiler
