#pragma once
// Internal to the parser: the nesting bookkeeping every recursive rule uses.
#include "core/parse/parser.hpp"

namespace zorva::parse {

// Deep input must end in a syntax error, never in a stack overflow of the
// parser or of anything that later walks the tree recursively. Two things make
// a tree deep: recursion (parentheses, prefix operators, nested statements,
// shapes and types), and the loops that build operator and postfix chains,
// where each link pushes everything built so far one node further down.
//
// Every rule that can recur opens a Level, which counts one level more while
// the rule runs and fails past kMaxNesting. The parser also tracks the deepest
// level that the expression being built reaches (`reach_`); a Level measures
// the reach of what it builds from its own level and hands it on to the rule
// that called it. A chain loop calls deepen() before each link: the expression
// built so far becomes the link's left child, so its reach grows by one. As the
// reach of a finished operand travels up with it, a chain over an operand that
// is itself deep (an "or" chain inside parentheses on the left of another "or"
// chain) is counted with that operand's full depth, and the tree's depth never
// exceeds what was counted.
class Parser::Level {
public:
    explicit Level(Parser& p) noexcept : p_(p), depth_(p.depth_), reach_(p.reach_) {
        p.depth_ = depth_ + 1;
        p.reach_ = p.depth_;
    }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
    ~Level() {
        p_.depth_ = depth_;
        if (reach_ > p_.reach_) p_.reach_ = reach_;
    }

    bool too_deep() const noexcept { return p_.depth_ > kMaxNesting; }

    // Before a chain adds a link; false when the chain would grow too deep.
    bool deepen() noexcept {
        if (p_.reach_ + 1 > kMaxNesting) return false;
        ++p_.reach_;
        return true;
    }

private:
    Parser& p_;
    std::size_t depth_;
    std::size_t reach_;
};

}  // namespace zorva::parse
