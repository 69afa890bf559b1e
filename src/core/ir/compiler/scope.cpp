/*
 * Keeps the names in force as one flat vector of entries, in which a scope is no more than the
 * index where its entries begin. Lookups walk it from the back, so an inner binding hides an outer
 * one, while binding replaces only within the innermost scope. A separate stack of frames records
 * the loops read, and a closing frame hands its reads to the one around it. Guards and frames must
 * close in reverse order of opening.
 */
#include "core/ir/compiler/scope.hpp"

#include <utility>

namespace zorva::compiler {

Scopes::Guard::Guard(Scopes& scopes) noexcept
    : scopes_(scopes), outer_start_(scopes.start_), outer_size_(scopes.entries_.size()) {
    // With 3 entries bound, the new scope starts at 3: `bind` looks for a name to replace from
    // index 3 on, and closing cuts the chain back to 3.
    scopes_.start_ = outer_size_;
}

Scopes::Guard::~Guard() {
    // Only the scope's own bindings go: those made before it stay where they are.
    while (scopes_.entries_.size() > outer_size_) scopes_.entries_.pop_back();
    scopes_.start_ = outer_start_;
}

Scopes::LoopReads::LoopReads(const Scopes& scopes) : scopes_(scopes), frame_(scopes.loop_reads_.size()) {
    // `frame_` took the size before this push, so it is the new frame's index, which stays good
    // when the vector reallocates.
    scopes_.loop_reads_.emplace_back();
}

Scopes::LoopReads::~LoopReads() {
    auto& frames = scopes_.loop_reads_;
    if (frame_ > 0) {
        auto& outer = frames[frame_ - 1];
        for (auto& read : frames[frame_].variables) outer.variables.insert(read);
        for (auto& read : frames[frame_].ctes) outer.ctes.insert(read);
    }
    frames.pop_back();
}

const NameSet& Scopes::LoopReads::through_variables() const noexcept { return scopes_.loop_reads_[frame_].variables; }

bool Scopes::LoopReads::read(std::string_view loop) const noexcept {
    const auto& frame = scopes_.loop_reads_[frame_];
    return frame.variables.contains(loop) || frame.ctes.contains(loop);
}

void Scopes::read_loop_variable(std::string_view loop) const {
    // Only the innermost frame notes the read; an outer one learns of it when the inner closes.
    // With no frame open, nothing is kept.
    if (!loop_reads_.empty()) loop_reads_.back().variables.emplace(loop);
}

void Scopes::read_loop_cte(std::string_view loop) const {
    if (!loop_reads_.empty()) loop_reads_.back().ctes.emplace(loop);
}

const Binding::Cte* Binding::cte() const noexcept {
    if (const auto* rows = get_if<CteRows>()) return rows;
    if (const auto* values = get_if<CteValues>()) return values;
    if (const auto* hits = get_if<SearchHits>()) return hits;
    return nullptr;
}

Binding::Cte* Binding::cte() noexcept { return const_cast<Cte*>(std::as_const(*this).cte()); }

const ir::RowKind* Binding::cte_type() const noexcept {
    const Cte* bound = cte();
    return bound != nullptr ? &bound->type : nullptr;
}

const std::string* Binding::cte_name() const noexcept {
    const Cte* bound = cte();
    return bound != nullptr ? &bound->cte : nullptr;
}

std::vector<parse::ShapeElement>* Binding::declared_shape() noexcept {
    if (auto* rows = get_if<CteRows>()) return &rows->declared;
    if (auto* hits = get_if<SearchHits>()) return &hits->declared;
    return nullptr;
}

const Binding* Scopes::find(std::string_view name) const noexcept {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        // A group key is passed over without ending the walk, so a binding of the same name
        // further out is still found.
        if ((*it)->name == name && !(*it)->binding.is<Binding::GroupKey>()) return &(*it)->binding;
    }
    return nullptr;
}

const Binding::GroupKey* Scopes::group_key(std::string_view name) const noexcept {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        const auto* key = (*it)->binding.get_if<Binding::GroupKey>();
        if (key != nullptr && (*it)->name == name) return key;
    }
    return nullptr;
}

const Binding* Scopes::find_cte(std::string_view cte) const noexcept {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        // Compares the SQL name, so a binding whose query name is hidden by an inner one is found
        // too.
        const Binding::Cte* bound = (*it)->binding.cte();
        if (bound != nullptr && bound->cte == cte) return &(*it)->binding;
    }
    return nullptr;
}

Binding* Scopes::find(std::string_view name) noexcept {
    return const_cast<Binding*>(std::as_const(*this).find(name));
}

Binding& Scopes::bind(std::string_view name, Binding binding) {
    for (std::size_t i = start_; i < entries_.size(); ++i) {
        // A key `x` and a name `x` can thus stand side by side in one scope.
        const bool same_sort = entries_[i]->binding.is<Binding::GroupKey>() == binding.is<Binding::GroupKey>();
        if (entries_[i]->name == name && same_sort) {
            entries_[i]->binding = std::move(binding);
            return entries_[i]->binding;
        }
    }
    return entries_.emplace_back(std::make_unique<Entry>(Entry{std::string(name), std::move(binding)}))->binding;
}

}  // namespace zorva::compiler
