/*
 * Turns a predicate on an object into one on a single element by cutting the shared first step off
 * each relative path it follows. A recursive walk copies the expression and, on the way, records
 * that step and what remains of each path. Anything it can't carry over makes the walk return
 * none, which passes up through each caller, so there is no partly rewritten result. One entry
 * point accepts whatever the step is, and the other calls it and then checks the step against the
 * multi-links it is given. For example, `.friends.age > 5 and .friends.name = 'x'` gives the
 * prefix `.friends`, the predicate `.age > 5 and .name = 'x'` and the element paths `.age` and
 * `.name`.
 */
#include "core/ir/compiler/expr/per_element.hpp"

#include <algorithm>

#include "core/ir/compiler/expr/overloads.hpp"
#include "core/schema/descriptors.hpp"
#include "core/stdlib/registry.hpp"

namespace zorva::compiler {
namespace {

// Use one instance per predicate, because the prefix and paths build up across the recursive
// calls. After a failed rewrite they may be partly filled.
class Rewrite {
public:
    // Whether `e` reads a relative path anywhere this rewrite would follow.
    static bool reads_relative_path(const parse::Expr& e) {
        // Only the prefix matters here, not the rewritten result: path() sets it before its later
        // checks, so a path that then fails the rewrite still counts.
        Rewrite probe;
        probe.expr(e);
        return probe.prefix.has_value();
    }

    // The first path met fills the prefix; every later one must share it.
    std::optional<std::vector<parse::PathStep>> prefix;
    // In the order the paths are met, with repeats kept.
    std::vector<std::vector<parse::PathStep>> element_paths;

    std::optional<parse::Expr> expr(const parse::Expr& e) {
        using K = parse::ExprKind;
        switch (e.kind()) {
            case K::Path: return path(*e.get_if<parse::Path>());
            case K::Literal:
            case K::Parameter:
            case K::Global:
            case K::GroupKey: return e;
            case K::BinOp: return binop_chain(**e.get_if<parse::Box<parse::BinOp>>());
            case K::UnaryOp: {
                const auto& u = **e.get_if<parse::Box<parse::UnaryOp>>();
                auto operand = expr(u.operand);
                if (!operand) return std::nullopt;
                return parse::Expr(parse::UnaryOp{u.op, std::move(*operand)});
            }
            case K::TypeCast: {
                const auto& c = **e.get_if<parse::Box<parse::TypeCast>>();
                auto operand = expr(c.expr);
                if (!operand) return std::nullopt;
                return parse::Expr(parse::TypeCast{std::move(*operand), c.ty});
            }
            case K::TypeIs: {
                const auto& t = *e.get_if<parse::Expr::TypeIs>();
                auto operand = expr(*t.expr);
                if (!operand) return std::nullopt;
                return parse::Expr(parse::Expr::TypeIs{std::move(*operand), t.ty});
            }
            case K::FunctionCall: return call(*e.get_if<parse::FunctionCall>());
            // A kind with no case ends the rewrite. Passing it through unchanged could leave a
            // path inside it that still starts at the object.
            default: return std::nullopt;
        }
    }

private:
    std::optional<parse::Expr> path(const parse::Path& p) {
        // An absolute path doesn't start at the object, so it is kept whole and has no say in the
        // prefix.
        if (!p.partial) return parse::Expr(p);
        if (p.steps.empty()) return std::nullopt;
        std::size_t length = 0;
        if (std::holds_alternative<parse::PathStep::Name>(p.steps[0].node)) {
            length = 1;
        } else if (std::holds_alternative<parse::PathStep::Backlink>(p.steps[0].node) && p.steps.size() > 1 &&
                   std::holds_alternative<parse::PathStep::TypeIntersection>(p.steps[1].node)) {
            // A backlink and its type intersection count as one step, so both are cut together; a
            // backlink without one is refused below.
            length = 2;
        } else {
            return std::nullopt;
        }
        const std::span<const parse::PathStep> own(p.steps.data(), length);
        if (!prefix) {
            prefix.emplace(own.begin(), own.end());
        } else if (!std::ranges::equal(*prefix, own)) {
            return std::nullopt;
        }
        // Nothing is left after the prefix, as in `.friends` alone, so the predicate reads the
        // element itself.
        if (p.steps.size() == length) return std::nullopt;
        parse::Path rest;
        rest.partial = true;
        rest.steps.assign(p.steps.begin() + static_cast<std::ptrdiff_t>(length), p.steps.end());
        // Copied before the move below empties `rest`.
        element_paths.push_back(rest.steps);
        return parse::Expr(std::move(rest));
    }

    // A left-deep chain (a or b or c ...) is walked in a loop: its length
    // costs no stack.
    std::optional<parse::Expr> binop_chain(const parse::BinOp& top) {
        // Outermost operator first: for `a or b or c` it holds the whole chain, then `a or b`. The
        // loop below runs backwards, so it rebuilds `a or b` before adding `c`.
        std::vector<const parse::BinOp*> spine{&top};
        while (const auto* left = spine.back()->left.get_if<parse::Box<parse::BinOp>>()) spine.push_back(left->get());
        auto out = expr(spine.back()->left);
        if (!out) return std::nullopt;
        for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
            const parse::BinOp& b = **it;
            const bool tested_set = b.op == parse::BinOpKind::In || b.op == parse::BinOpKind::NotIn;
            // The set `in` tests against is read whole, one membership answer for
            // the object: a walk there is no element's.
            if (tested_set && reads_relative_path(b.right)) return std::nullopt;
            // A set literal is copied as written, since expr() has no case for one and would
            // return none.
            const bool kept = tested_set && b.right.is<parse::Expr::Set>();
            auto right = kept ? std::optional<parse::Expr>(b.right) : expr(b.right);
            if (!right) return std::nullopt;
            out = parse::Expr(parse::BinOp{std::move(*out), b.op, std::move(*right)});
        }
        return out;
    }

    // A call that yields a set would multiply the element's rows.
    std::optional<parse::Expr> call(const parse::FunctionCall& c) {
        // The overload isn't chosen yet, so a single one returning a set is enough to refuse the
        // name.
        for (const auto* fn : stdlib::lookup(effective_namespace(c.module), c.name)) {
            if (fn->return_type.kind() == stdlib::ZorvaType::Kind::Set) return std::nullopt;
        }
        parse::FunctionCall out{.module = c.module, .name = c.name, .args = {}, .kwargs = {}};
        for (const auto& a : c.args) {
            auto arg = expr(a);
            if (!arg) return std::nullopt;
            out.args.push_back(std::move(*arg));
        }
        for (const auto& [name, value] : c.kwargs) {
            auto arg = expr(value);
            if (!arg) return std::nullopt;
            out.kwargs.emplace_back(name, std::move(*arg));
        }
        return parse::Expr(std::move(out));
    }
};

}  // namespace

std::optional<PerElement> per_element_of_first_step(const parse::Expr& predicate) {
    Rewrite rewrite;
    auto rewritten = rewrite.expr(predicate);
    // Both tests are needed: a predicate such as `1 = 1` is rewritten without trouble but never
    // sets a prefix.
    if (!rewritten || !rewrite.prefix) return std::nullopt;
    return PerElement{std::move(*rewrite.prefix), std::move(*rewritten), std::move(rewrite.element_paths)};
}

std::optional<PerElement> per_element_of_one_multilink(const parse::Expr& predicate,
                                                       std::span<const schema::MultiLinkDescriptor> multilinks) {
    auto per = per_element_of_first_step(predicate);
    if (!per) return std::nullopt;
    // A prefix that is set holds one or two steps, so there is a first one to read.
    const parse::PathStep& first = per->prefix.front();
    // A backlink qualifies by its kind alone, while a name must match one of `multilinks`.
    bool qualifies = std::holds_alternative<parse::PathStep::Backlink>(first.node);
    if (const auto* n = std::get_if<parse::PathStep::Name>(&first.node)) {
        qualifies = std::ranges::any_of(multilinks, [&](const auto& m) { return m.name == n->name; });
    }
    if (!qualifies) return std::nullopt;
    return per;
}

}  // namespace zorva::compiler
