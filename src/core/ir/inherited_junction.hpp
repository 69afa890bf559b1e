#pragma once
// The one text that names a junction spread over the tables of a type and its
// subtypes: "@inherited:", the (module, junction table) pairs with 0x1F inside a
// pair and 0x1E between pairs, the byte 0x1D, then the column names a read takes
// from every table, joined by 0x1F. It stands where a junction table name would.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorva::ir {

using NamePair = std::pair<std::string, std::string>;

struct InheritedJunction {
    std::vector<NamePair> pairs;
    std::vector<std::string> columns;
};

// The encoded name. The format has no escapes, so a name holding one of the bytes
// 0x1D, 0x1E or 0x1F would decode into other names; such a name is refused with an
// InternalError.
std::string inherited_junction(const std::vector<NamePair>& pairs, const std::vector<std::string>& columns);

// None unless the text begins with "@inherited:" and a 0x1D follows; then the
// pairs (pieces without 0x1F dropped) and the column names (empty ones kept).
std::optional<InheritedJunction> parse_inherited_junction(std::string_view text);

}  // namespace zorva::ir
