/*
 * Holds the state that a write shares through thread-local pointers instead of parameters. Each
 * scope saves the current pointer, installs its own and puts the saved one back when destroyed, so
 * scopes must end in the reverse of the order they began, on the same thread. Lookups return
 * pointers into the installed map or scope, good only while that lives. The collecting functions
 * fill a map of the kind a CorrelatedScope installs.
 */
#include "core/sql/context.hpp"

#include "common/sql_quote.hpp"
#include "core/sql/emit.hpp"
#include "core/sql/with_list.hpp"

namespace zorva::sql::context {
namespace {

thread_local const ir::FanoutMap* t_fanouts = nullptr;
thread_local const CorrelatedMap* t_correlated = nullptr;
thread_local const CarriedLoopScope* t_carried = nullptr;

}  // namespace

CarriedLoopScope::CarriedLoopScope(std::string_view own_source, std::string_view carried, std::string_view own_carried)
    : own_source_(own_source), carried_(carried), own_carried_(own_carried), saved_(t_carried) {
    t_carried = this;
}
CarriedLoopScope::~CarriedLoopScope() { t_carried = saved_; }

// With own source `a` and carried text `x`, a read of `b` gives `x`, while a read of `a` gives the
// own carried text, or null when that is empty. Only the innermost scope is asked; the saved ones
// are not searched.
const std::string* carried_loop_value(std::string_view source) {
    if (t_carried == nullptr) return nullptr;
    if (source != t_carried->own_source_) return &t_carried->carried_;
    return t_carried->own_carried_.empty() ? nullptr : &t_carried->own_carried_;
}

std::string loop_value(std::string_view source) {
    if (const std::string* carried = carried_loop_value(source)) return *carried;
    std::string out = qi(source);
    out += ".\"v\"";
    return out;
}

namespace {
// Each Use gets its own variable, so a lookup of one kind cannot find a scope of another.
template <class Use>
thread_local const AliasScope<Use>* t_alias_scope = nullptr;
}  // namespace

template <class Use>
AliasScope<Use>::AliasScope(std::string_view alias, std::string_view text)
    : alias_(alias), text_(text), saved_(t_alias_scope<Use>) {
    t_alias_scope<Use> = this;
}
template <class Use>
AliasScope<Use>::~AliasScope() {
    t_alias_scope<Use> = saved_;
}

template <class Use>
const std::string* AliasScope<Use>::find(std::string_view alias) {
    // An inner scope for a different alias does not hide an outer one, because the search follows
    // the saved pointers outward.
    for (const AliasScope* s = t_alias_scope<Use>; s != nullptr; s = s->saved_) {
        if (s->alias_ == alias) return &s->text_;
    }
    return nullptr;
}

// The member definitions are in this source file, so a new Use needs its own instantiation here or
// its callers will not link.
template class AliasScope<ConcreteType>;
template class AliasScope<RowAlias>;

FanoutScope::FanoutScope(const ir::FanoutMap& map) noexcept : saved_(t_fanouts) { t_fanouts = &map; }
FanoutScope::~FanoutScope() { t_fanouts = saved_; }

CorrelatedScope::CorrelatedScope(const CorrelatedMap& map) noexcept : saved_(t_correlated) { t_correlated = &map; }
CorrelatedScope::~CorrelatedScope() { t_correlated = saved_; }

const ir::IrPolyFanout* installed_fanout(const std::string& module, const std::string& table) {
    if (t_fanouts == nullptr || t_fanouts->empty()) return nullptr;
    const auto it = t_fanouts->find(ir::FanoutKey{module, table});
    return it == t_fanouts->end() ? nullptr : &it->second;
}

const std::string* installed_correlation(std::string_view name) {
    if (t_correlated == nullptr) return nullptr;
    const auto it = t_correlated->find(name);
    return it == t_correlated->end() ? nullptr : &it->second;
}

void collect_correlated_ctes(const std::vector<ir::IrCteDef>& ctes, CorrelatedMap& map) {
    for (const auto& cte : ctes) {
        if (cte.correlated_to) map.insert_or_assign(cte.name, *cte.correlated_to);
        collect_correlated_within(cte.stmt, map);
    }
}

void collect_correlated_within(const ir::IrStmt& stmt, CorrelatedMap& map) {
    if (const auto* insert = stmt.get_if<ir::IrInsert>()) {
        collect_correlated_ctes(insert->nested_ctes, map);
    } else if (const auto* update = stmt.get_if<ir::IrUpdate>()) {
        collect_correlated_ctes(update->nested_ctes, map);
    } else if (const auto* loop = stmt.get_if<ir::IrFor>()) {
        for (const auto& cte : loop->body_ctes) {
            // A CTE evaluated within each iteration gets no entry of its own, but its nested lists
            // are still searched below.
            if (cte.correlated_to && !within_each_iteration(*loop, cte)) {
                map.insert_or_assign(cte.name, *cte.correlated_to);
            }
            collect_correlated_within(cte.stmt, map);
        }
        // The body's own nested steps run once per iteration too.
        collect_correlated_within(*loop->body, map);
    }
}

}  // namespace zorva::sql::context

namespace zorva::sql {

// Returns a copy, which stays valid after the installed map is gone.
std::optional<std::string> correlated_cte_iterator(std::string_view name) {
    if (const auto* r = context::installed_correlation(name)) return *r;
    return std::nullopt;
}

}  // namespace zorva::sql
