#pragma once
// (module or schema, name) pairs: how the diff finds state records and schema objects again.
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace zorva::diff {

using NameKey = std::pair<std::string, std::string>;

struct NameKeyHash {
    std::size_t operator()(const NameKey& key) const noexcept {
        const std::size_t a = std::hash<std::string>{}(key.first);
        return a ^ (std::hash<std::string>{}(key.second) + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
    }
};

template <class Value>
using NameMap = std::unordered_map<NameKey, Value, NameKeyHash>;
using NameSet = std::unordered_set<NameKey, NameKeyHash>;

}  // namespace zorva::diff
