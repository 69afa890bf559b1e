// A filter's condition. A comparison that stands in the filter as one of its
// conditions, joined to it by nothing but `and` and `or`, drops its row as
// surely when it is unknown (null) as when it is false: such a comparison may
// take a form that is false where the plain one is null (path/link_chain.cpp).
#include <vector>

#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/set_values.hpp"

namespace zorva::compiler {
namespace {

// Marks the conditions of `filter` for the guard's lifetime; those already
// marked by an enclosing filter stay marked after it.
class [[nodiscard]] MarkedConditions {
public:
    MarkedConditions(std::unordered_set<const parse::BinOp*>& marked,
                     std::unordered_set<const parse::Expr::TypeIs*>& marked_tests, const parse::Expr& filter)
        : marked_(marked), marked_tests_(marked_tests) {
        // A loop, not recursion: a chain of `or` may run to hundreds of terms.
        std::vector<const parse::Expr*> todo{&filter};
        while (!todo.empty()) {
            const parse::Expr* e = todo.back();
            todo.pop_back();
            if (const auto* test = e->get_if<parse::Expr::TypeIs>()) {
                if (marked_tests_.insert(test).second) added_tests_.push_back(test);
                continue;
            }
            const auto* box = e->get_if<parse::Box<parse::BinOp>>();
            if (!box) continue;
            const parse::BinOp& b = **box;
            if (b.op == parse::BinOpKind::And || b.op == parse::BinOpKind::Or) {
                todo.push_back(&b.right);
                todo.push_back(&b.left);
            } else if (marked_.insert(&b).second) {
                added_.push_back(&b);
            }
        }
    }
    ~MarkedConditions() {
        for (const parse::BinOp* b : added_) marked_.erase(b);
        for (const parse::Expr::TypeIs* t : added_tests_) marked_tests_.erase(t);
    }
    MarkedConditions(const MarkedConditions&) = delete;
    MarkedConditions& operator=(const MarkedConditions&) = delete;

private:
    std::unordered_set<const parse::BinOp*>& marked_;
    std::unordered_set<const parse::Expr::TypeIs*>& marked_tests_;
    std::vector<const parse::BinOp*> added_;
    std::vector<const parse::Expr::TypeIs*> added_tests_;
};

}  // namespace

ir::IrExpr Compiler::compile_filter(const parse::Expr& filter, const ExprContext& ctx) {
    MarkedConditions marked(filter_conditions, filter_type_tests, filter);
    return any_true(compile_expr_ctx(filter, ctx.clause()));
}

}  // namespace zorva::compiler
