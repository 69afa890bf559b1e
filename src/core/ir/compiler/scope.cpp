#include "core/ir/compiler/scope.hpp"

#include <utility>

namespace zorva::compiler {

Scopes::Guard::Guard(Scopes& scopes) noexcept
    : scopes_(scopes), outer_start_(scopes.start_), outer_size_(scopes.entries_.size()) {
    scopes_.start_ = outer_size_;
}

Scopes::Guard::~Guard() {
    // Only the scope's own bindings go: those made before it stay where they are.
    while (scopes_.entries_.size() > outer_size_) scopes_.entries_.pop_back();
    scopes_.start_ = outer_start_;
}

const Binding::Cte* Binding::cte() const noexcept {
    if (const auto* rows = get_if<CteRows>()) return rows;
    if (const auto* values = get_if<CteValues>()) return values;
    if (const auto* hits = get_if<SearchHits>()) return hits;
    return nullptr;
}

Binding::Cte* Binding::cte() noexcept { return const_cast<Cte*>(std::as_const(*this).cte()); }

const std::string* Binding::cte_type() const noexcept {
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
        if ((*it)->name == name) return &(*it)->binding;
    }
    return nullptr;
}

const Binding* Scopes::find_cte(std::string_view cte) const noexcept {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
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
        if (entries_[i]->name == name) {
            entries_[i]->binding = std::move(binding);
            return entries_[i]->binding;
        }
    }
    return entries_.emplace_back(std::make_unique<Entry>(Entry{std::string(name), std::move(binding)}))->binding;
}

}  // namespace zorva::compiler
