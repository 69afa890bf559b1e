// The root of the first absolute path inside an expression that starts at an
// object type or a with-binding of objects: the rows such an expression ranges
// over.
#include <algorithm>
#include <span>
#include <vector>

#include "common/left_spine.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/overloads.hpp"
#include "core/ir/compiler/stmt/select_syntax.hpp"

namespace zorva::compiler {
namespace {

// An aggregate inside an expression is one value, whatever rows its argument
// reads: its paths are not the rows the expression ranges over. (An aggregate
// that is the whole expression is read where its path's rows are.) So are the
// assertions, which check the values of every object as one set.
bool is_aggregate_call(const parse::Expr& e) {
    const auto* call = e.get_if<parse::FunctionCall>();
    if (call == nullptr) return false;
    if (is_std_call(*call) && call->args.size() == 1 &&
        (call->name == "assert_single" || call->name == "assert_exists" || call->name == "assert_distinct")) {
        return true;
    }
    return aggregate_sql_name(effective_namespace(call->module), call->name).has_value();
}

// The elements of a tuple, named or not; none for anything else.
std::vector<const parse::Expr*> tuple_elements(const parse::Expr& e) {
    std::vector<const parse::Expr*> out;
    if (const auto* tuple = e.get_if<parse::Expr::Tuple>()) {
        for (const auto& element : tuple->elements) out.push_back(&element);
    } else if (const auto* named = e.get_if<parse::Expr::NamedTuple>()) {
        for (const auto& element : named->elements) out.push_back(&element.second);
    }
    return out;
}

// The operand under unary operators and casts to a value type: a cast reads
// its operand's paths value by value, as an operator does. A cast to a type of
// the schema names objects by id and reads no path of its own.
const parse::Expr* under_unary_and_casts(const parse::Expr& expr) {
    const parse::Expr* e = &expr;
    for (;;) {
        if (const auto* unary = e->get_if<parse::Box<parse::UnaryOp>>()) {
            e = &(*unary)->operand;
        } else if (const auto* cast = e->get_if<parse::Box<parse::TypeCast>>();
                   cast != nullptr && schema_cast_target(**cast) == nullptr) {
            e = &(*cast)->expr;
        } else {
            return e;
        }
    }
}

}  // namespace

std::optional<std::string> Compiler::find_path_root_in_expr(const parse::Expr& expr) {
    const parse::Expr* e = under_unary_and_casts(expr);
    // An aggregate under an operator (`not any(User.age > 60)`) is one value
    // of the expression, as beside another operand.
    if (e != &expr && is_aggregate_call(*e)) return std::nullopt;
    // `Content.author is User` tests the objects its path reads.
    if (const auto* is = e->get_if<parse::Expr::TypeIs>()) return find_path_root_in_expr(*is->expr);
    if (const auto* path = e->get_if<parse::Path>()) {
        if (path->partial || path->steps.size() < 2) return std::nullopt;
        const auto* first = std::get_if<parse::PathStep::Name>(&path->steps.front().node);
        if (first == nullptr) return std::nullopt;
        if (cte_object_type(first->name) || unless_failed([&] { return &resolve_type(first->name); })) {
            return first->name;
        }
        return std::nullopt;
    }
    if (const auto* bin = e->get_if<parse::Box<parse::BinOp>>()) {
        for (const parse::Expr* side : chain_operands(**bin)) {
            if (is_aggregate_call(*side)) continue;
            if (auto root = find_path_root_in_expr(*side)) return root;
        }
        return std::nullopt;
    }
    if (const auto* call = e->get_if<parse::FunctionCall>()) {
        for (const auto& arg : call->args) {
            if (is_aggregate_call(arg)) continue;
            if (auto root = find_path_root_in_expr(arg)) return root;
        }
    }
    // A conditional is chosen for each object when its condition reads a path
    // of the object value by value (`User.name if User.active else 'x'`); one
    // whose condition reads none chooses between its branches' sets whole.
    if (const auto* ie = e->get_if<parse::Box<parse::IfElse>>()) {
        if (root_reads((*ie)->condition).each.empty()) return std::nullopt;
        for (const parse::Expr* part : {&(*ie)->if_expr, &(*ie)->condition, &(*ie)->else_expr}) {
            if (auto root = find_path_root_in_expr(*part)) return root;
        }
        return std::nullopt;
    }
    // A tuple of a type's paths is one tuple per object.
    for (const parse::Expr* element : tuple_elements(*e)) {
        if (is_aggregate_call(*element)) continue;
        if (auto root = find_path_root_in_expr(*element)) return root;
    }
    return std::nullopt;
}

bool Compiler::root_path_reads_many(const parse::Expr& expr, std::string_view root) {
    const parse::Expr* e = under_unary_and_casts(expr);
    if (const auto* path = e->get_if<parse::Path>()) {
        if (path->partial || path->steps.size() < 2) return false;
        const auto* first = std::get_if<parse::PathStep::Name>(&path->steps.front().node);
        if (first == nullptr || first->name != root) return false;
        return walk_path_types(path_root_type(root), std::span(path->steps).subspan(1), 32).many;
    }
    if (const auto* bin = e->get_if<parse::Box<parse::BinOp>>()) {
        for (const parse::Expr* side : chain_operands(**bin)) {
            if (!is_aggregate_call(*side) && root_path_reads_many(*side, root)) return true;
        }
        return false;
    }
    if (const auto* call = e->get_if<parse::FunctionCall>()) {
        for (const auto& arg : call->args) {
            if (!is_aggregate_call(arg) && root_path_reads_many(arg, root)) return true;
        }
    }
    if (const auto* ie = e->get_if<parse::Box<parse::IfElse>>()) {
        for (const parse::Expr* part : {&(*ie)->if_expr, &(*ie)->condition, &(*ie)->else_expr}) {
            if (!is_aggregate_call(*part) && root_path_reads_many(*part, root)) return true;
        }
        return false;
    }
    for (const parse::Expr* element : tuple_elements(*e)) {
        if (!is_aggregate_call(*element) && root_path_reads_many(*element, root)) return true;
    }
    return false;
}

namespace {

// The positions of a statement's expression whose paths it reads: value by
// value, as a whole set, or inside an aggregate (neither).
enum class ReadPosition : std::uint8_t { Each, Whole, Aggregated };

// The root step of an absolute path of two or more steps.
const std::string* path_root_name(const parse::Path& path) {
    if (path.partial || path.steps.size() < 2) return nullptr;
    const auto* first = std::get_if<parse::PathStep::Name>(&path.steps.front().node);
    return first != nullptr ? &first->name : nullptr;
}

bool is_exists(const parse::UnaryOp& u) noexcept { return u.op == parse::UnaryOpKind::Exists; }

bool is_membership(parse::BinOpKind op) noexcept { return op == parse::BinOpKind::In || op == parse::BinOpKind::NotIn; }

// Where the operands of an operator standing at `at` are read: the set `in`
// tests against whole, and either side of `??` where `coalesced` says so.
ReadPosition left_operand_at(parse::BinOpKind op, ReadPosition at, bool coalesced = true) noexcept {
    return coalesced && op == parse::BinOpKind::Coalesce && at == ReadPosition::Each ? ReadPosition::Whole : at;
}
ReadPosition right_operand_at(parse::BinOpKind op, ReadPosition at, bool coalesced = true) noexcept {
    const bool whole = is_membership(op) || (coalesced && op == parse::BinOpKind::Coalesce);
    return whole && at == ReadPosition::Each ? ReadPosition::Whole : at;
}

// Where each operator of a chain stands, outermost first.
std::vector<ReadPosition> spine_positions(std::span<const parse::BinOp* const> spine, ReadPosition at,
                                          bool coalesced = true) {
    std::vector<ReadPosition> out{at};
    for (std::size_t i = 1; i < spine.size(); ++i) {
        out.push_back(left_operand_at(spine[i - 1]->op, out.back(), coalesced));
    }
    return out;
}

}  // namespace

bool Compiler::reads_coalesced_sets(const parse::Expr& argument) {
    // Whether a side of `??` in it reads a type's rows.
    const auto coalesces_rows = [&](auto& self, const parse::Expr& e) -> bool {
        if (const auto* b = e.get_if<parse::Box<parse::BinOp>>()) {
            const auto spine = left_spine(**b);
            for (const parse::BinOp* op : spine) {
                if (op->op == parse::BinOpKind::Coalesce) {
                    const RootReads left = root_reads(op->left);
                    const RootReads right = root_reads(op->right);
                    if (!left.each.empty() || !left.whole.empty() || !right.each.empty() || !right.whole.empty()) {
                        return true;
                    }
                }
                if (self(self, op->right)) return true;
            }
            return self(self, spine.back()->left);
        }
        if (const auto* u = e.get_if<parse::Box<parse::UnaryOp>>()) return self(self, (*u)->operand);
        if (const auto* cast = e.get_if<parse::Box<parse::TypeCast>>()) return self(self, (*cast)->expr);
        if (const auto* call = e.get_if<parse::FunctionCall>(); call != nullptr && !is_aggregate_call(e)) {
            return std::ranges::any_of(call->args, [&](const parse::Expr& arg) { return self(self, arg); });
        }
        if (const auto* ie = e.get_if<parse::Box<parse::IfElse>>()) {
            return self(self, (*ie)->condition) || self(self, (*ie)->if_expr) || self(self, (*ie)->else_expr);
        }
        return false;
    };
    const RootReads reads = root_reads(argument);
    return reads.each.empty() && !reads.whole.empty() && coalesces_rows(coalesces_rows, argument);
}

Compiler::RootReads Compiler::root_reads(const parse::Expr& expr, bool coalesced) {
    RootReads out;
    const auto note = [](std::vector<std::string>& list, const std::string& name) {
        if (std::ranges::find(list, name) == list.end()) list.push_back(name);
    };
    auto visit = [&](auto& self, const parse::Expr& e, ReadPosition at) -> void {
        if (const auto* path = e.get_if<parse::Path>()) {
            const std::string* root = path_root_name(*path);
            if (root == nullptr || at == ReadPosition::Aggregated) return;
            if (!cte_object_type(*root) && !unless_failed([&] { return &resolve_type(*root); })) return;
            note(at == ReadPosition::Each ? out.each : out.whole, *root);
        } else if (const auto* b = e.get_if<parse::Box<parse::BinOp>>()) {
            const auto spine = left_spine(**b);
            const std::vector<ReadPosition> where = spine_positions(spine, at, coalesced);
            self(self, spine.back()->left, left_operand_at(spine.back()->op, where.back(), coalesced));
            for (std::size_t i = spine.size(); i-- > 0;) {
                self(self, spine[i]->right, right_operand_at(spine[i]->op, where[i], coalesced));
            }
        } else if (const auto* u = e.get_if<parse::Box<parse::UnaryOp>>()) {
            self(self, (*u)->operand, is_exists(**u) && at == ReadPosition::Each ? ReadPosition::Whole : at);
        } else if (const auto* cast = e.get_if<parse::Box<parse::TypeCast>>()) {
            self(self, (*cast)->expr, at);
        } else if (const auto* call = e.get_if<parse::FunctionCall>()) {
            const bool aggregate = is_aggregate_call(e);
            for (const auto& arg : call->args) {
                // An aggregate of `??` beside a type's path aggregates the set
                // `??` gives, read whole as it is alone.
                const bool whole =
                    coalesced && aggregate && at != ReadPosition::Aggregated && reads_coalesced_sets(arg);
                self(self, arg, whole ? ReadPosition::Each : aggregate ? ReadPosition::Aggregated : at);
            }
        } else if (const auto* ie = e.get_if<parse::Box<parse::IfElse>>()) {
            // One whose condition reads no type's objects one by one chooses
            // between its branches' sets whole, as `??` does.
            const ReadPosition branches =
                coalesced && at == ReadPosition::Each && root_reads((*ie)->condition).each.empty() ? ReadPosition::Whole
                                                                                                      : at;
            self(self, (*ie)->if_expr, branches);
            self(self, (*ie)->condition, at);
            self(self, (*ie)->else_expr, branches);
        } else {
            for (const parse::Expr* element : tuple_elements(e)) self(self, *element, at);
        }
    };
    visit(visit, expr, ReadPosition::Each);
    // A root read value by value is read so throughout.
    std::erase_if(out.whole, [&](const std::string& r) { return std::ranges::find(out.each, r) != out.each.end(); });
    return out;
}

std::vector<std::string> Compiler::clause_roots(const parse::SelectStmt& select) {
    std::vector<std::string> out;
    const auto add = [&](const parse::Expr& clause) {
        for (auto& root : root_reads(clause).each) {
            if (std::ranges::find(out, root) == out.end()) out.push_back(std::move(root));
        }
    };
    if (select.filter) add(*select.filter);
    for (const auto& item : select.order_by) add(item.expr);
    return out;
}

parse::Expr Compiler::whole_sets_as_subselects(const parse::Expr& expr, std::span<const std::string> each) {
    const auto read_whole = [&](const parse::Expr& e) {
        const RootReads reads = root_reads(e);
        const auto outside = [&](const std::string& r) { return std::ranges::find(each, r) == each.end(); };
        return (!reads.each.empty() || !reads.whole.empty()) && std::ranges::all_of(reads.each, outside) &&
               std::ranges::all_of(reads.whole, outside);
    };
    auto rewrite = [&](auto& self, const parse::Expr& e, ReadPosition at) -> parse::Expr {
        // The set as it stands, when it reads no root the statement ranges over:
        // the sub-select of it, all its values over every row it reads.
        if (at == ReadPosition::Whole && read_whole(e)) {
            parse::SelectStmt rows;
            rows.result = e;
            return parse::Expr(parse::Expr::SubQuery{parse::Box<parse::Stmt>(parse::Stmt(std::move(rows)))});
        }
        if (const auto* b = e.get_if<parse::Box<parse::BinOp>>()) {
            // Down the chain's left operands, each standing where its operator
            // puts it: the first that is a set read whole is rewritten whole.
            const auto spine = left_spine(**b);
            const std::vector<ReadPosition> where = spine_positions(spine, at);
            std::size_t below = 1;
            while (below < spine.size() && !(where[below] == ReadPosition::Whole && read_whole(spine[below - 1]->left))) {
                ++below;
            }
            parse::Expr out =
                self(self, spine[below - 1]->left, left_operand_at(spine[below - 1]->op, where[below - 1]));
            for (std::size_t i = below; i-- > 0;) {
                const parse::BinOp& op = *spine[i];
                out = parse::Expr(
                    parse::BinOp{std::move(out), op.op, self(self, op.right, right_operand_at(op.op, where[i]))});
            }
            return out;
        }
        if (const auto* u = e.get_if<parse::Box<parse::UnaryOp>>()) {
            const ReadPosition operand = is_exists(**u) && at == ReadPosition::Each ? ReadPosition::Whole : at;
            return parse::Expr(parse::UnaryOp{(*u)->op, self(self, (*u)->operand, operand)});
        }
        if (const auto* cast = e.get_if<parse::Box<parse::TypeCast>>()) {
            parse::TypeCast out = **cast;
            out.expr = self(self, (*cast)->expr, at);
            return parse::Expr(std::move(out));
        }
        if (const auto* call = e.get_if<parse::FunctionCall>(); call != nullptr && !is_aggregate_call(e)) {
            parse::FunctionCall out = *call;
            for (auto& arg : out.args) arg = self(self, arg, at);
            return parse::Expr(std::move(out));
        }
        if (const auto* call = e.get_if<parse::FunctionCall>(); call != nullptr && at != ReadPosition::Aggregated) {
            // The aggregate of the set `??` gives beside a type's path: of the
            // sub-select that gives it (`select distinct …` where it is marked).
            parse::FunctionCall out = *call;
            for (auto& arg : out.args) {
                if (!reads_coalesced_sets(arg)) continue;
                parse::SelectStmt rows;
                rows.result = std::move(arg);
                arg = parse::Expr(parse::Expr::SubQuery{parse::Box<parse::Stmt>(parse::Stmt(std::move(rows)))});
            }
            return parse::Expr(std::move(out));
        }
        if (const auto* tuple = e.get_if<parse::Expr::Tuple>()) {
            parse::Expr::Tuple out = *tuple;
            for (auto& element : out.elements) element = self(self, element, at);
            return parse::Expr(std::move(out));
        }
        if (const auto* named = e.get_if<parse::Expr::NamedTuple>()) {
            parse::Expr::NamedTuple out = *named;
            for (auto& element : out.elements) element.second = self(self, element.second, at);
            return parse::Expr(std::move(out));
        }
        if (const auto* ie = e.get_if<parse::Box<parse::IfElse>>()) {
            const ReadPosition branches =
                at == ReadPosition::Each && root_reads((*ie)->condition).each.empty() ? ReadPosition::Whole
                                                                                                      : at;
            return parse::Expr(parse::IfElse{self(self, (*ie)->if_expr, branches), self(self, (*ie)->condition, at),
                                             self(self, (*ie)->else_expr, branches)});
        }
        return e;
    };
    return rewrite(rewrite, expr, ReadPosition::Each);
}

}  // namespace zorva::compiler
