#include "core/ir/row_kind.hpp"

#include "core/schema/tuple_type.hpp"

namespace zorva::ir {
namespace {

constexpr std::string_view kVectorHits = "__vs__";
constexpr std::string_view kFtsHits = "__fts__";

}  // namespace

RowKind RowKind::from_tag(std::string_view tag) {
    // A search's hits carry the searched type's qualified name: they are told
    // first, before any tag naming a type.
    if (tag.starts_with(kVectorHits)) return SearchHits{Search::Vector, std::string(tag.substr(kVectorHits.size()))};
    if (tag.starts_with(kFtsHits)) return SearchHits{Search::Fts, std::string(tag.substr(kFtsHits.size()))};
    // A named tuple's type names it as an object type is named, and is a value's.
    if (tag.starts_with(schema::tuple_type::kNamedTuplePrefix)) return values_of(std::string(tag));
    if (tag.contains("::")) return objects_of(std::string(tag));
    return values_of(std::string(tag));
}

std::string RowKind::tag() const {
    switch (kind()) {
    case kind_of<Objects>: return get_if<Objects>()->type;
    case kind_of<SearchHits>: {
        const auto* hits = get_if<SearchHits>();
        std::string out(hits->search == Search::Vector ? kVectorHits : kFtsHits);
        out += hits->type;
        return out;
    }
    case kind_of<Values>: return get_if<Values>()->pg_type;
    default: return {};
    }
}

}  // namespace zorva::ir
