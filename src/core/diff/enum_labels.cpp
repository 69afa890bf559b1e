/*
 * Works out where each missing enum label has to be inserted so that the type ends up in the
 * wanted order.
 */
#include "core/diff/enum_labels.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "common/sql_quote.hpp"

namespace zorva::diff {

std::vector<std::string> added_enum_labels(std::string_view module, std::string_view name,
                                           const std::vector<std::string>& wanted, const std::vector<std::string>& held) {
    const std::unordered_set<std::string> present(held.begin(), held.end());
    std::vector<std::string> out;
    for (auto label = wanted.begin(); label != wanted.end(); ++label) {
        if (present.contains(*label)) continue;
        // With a, b, c, d wanted and a, d held, b and then c are both placed BEFORE d, which gives
        // a, b, c, d. Only labels held from the start serve as anchors.
        const auto next = std::find_if(label, wanted.end(), [&](const std::string& l) { return present.contains(l); });
        const std::string place = next == wanted.end() ? std::string() : " BEFORE " + sql::sql_str(*next);
        out.push_back(fmt::format("ALTER TYPE {}.{} ADD VALUE IF NOT EXISTS {}{};", sql::pg_schema(module), sql::qi(name),
                                  sql::sql_str(*label), place));
    }
    return out;
}

}  // namespace zorva::diff
