/*
 * Gathers names from a tree of value sets, looping down one path and recursing where a union
 * forks.
 */
#include "core/ir/link_prop_names.hpp"

#include <algorithm>

namespace zorva::ir {

void collect_link_prop_names(const IrMultiLinkValues& values, std::vector<std::string>& names) {
    using V = IrMultiLinkValueSource;
    for (const IrMultiLinkValues* v = &values; v != nullptr;) {
        for (const auto& [name, _] : v->link_props) {
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
        if (const auto* u = v->source.get_if<V::Union>()) {
            // Only the left side recurses; the loop takes the right, so a long right-leaning chain
            // adds no stack depth.
            collect_link_prop_names(*u->left, names);
            v = &*u->right;
        } else if (const auto* a = v->source.get_if<V::Asserted>()) {
            v = &*a->inner;
        } else {
            v = nullptr;
        }
    }
}

}  // namespace zorva::ir
