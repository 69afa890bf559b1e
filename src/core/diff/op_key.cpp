/*
 * Derives a label and a hash from the alternative an OpKey holds. Both start from the variant's
 * index, so the order of the alternatives matters here.
 */
#include "core/diff/op_key.hpp"

#include <array>
#include <functional>

namespace zorva::diff {

std::string_view OpKey::kind() const noexcept {
    // Must follow the order of OpKey's variant: "tuple_type" stands twice, for TupleType and
    // TupleTypeRebuild.
    static constexpr std::array<std::string_view, 8> kKinds{"module", "scalar",   "tuple_type", "tuple_type",
                                                            "table",  "function", "view",       "foreign_key"};
    return kKinds[value.index()];
}

std::size_t OpKeyHash::operator()(const OpKey& key) const noexcept {
    // Seeded with the index, so a Table and a ForeignKey of the same module and table start apart.
    std::size_t h = key.value.index();
    const auto mix = [&h](std::string_view text) {
        h ^= std::hash<std::string_view>{}(text) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    };
    std::visit(
        [&](const auto& k) {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, OpKey::Module>) {
                mix(k.module);
            } else if constexpr (std::is_same_v<K, OpKey::Table> || std::is_same_v<K, OpKey::ForeignKey>) {
                mix(k.module);
                mix(k.table);
            } else if constexpr (!std::is_same_v<K, OpKey::TupleTypeRebuild>) {
                mix(k.module);
                mix(k.name);
            }
        },
        key.value);
    return h;
}

}  // namespace zorva::diff
