#pragma once
// Texts joined by a separator, the one way the writer's step lists, column lists
// and value lists are put together.
#include <string>
#include <string_view>
#include <vector>

namespace zorva::sql {

inline void append_joined(std::string& out, const std::vector<std::string>& items, std::string_view sep) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += sep;
        out += items[i];
    }
}

inline std::string joined(const std::vector<std::string>& items, std::string_view sep) {
    std::string out;
    append_joined(out, items, sep);
    return out;
}

}  // namespace zorva::sql
