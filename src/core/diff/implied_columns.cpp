#include "core/diff/implied_columns.hpp"

#include <algorithm>

#include "common/sql_quote.hpp"
#include "core/schema/tuple_type.hpp"

namespace zorva::diff {
namespace {

std::string link_column(std::string_view link) {
    std::string out(link);
    out += "_id";
    return out;
}

}  // namespace

std::vector<ImpliedColumn> implied_columns(const schema::TypeDescriptor& type) {
    std::vector<ImpliedColumn> out;
    out.reserve(type.properties.size() + type.links.size());
    for (const auto& p : type.properties) out.push_back({p.name, schema::column_ddl_type(p, type.module)});
    for (const auto& l : type.links) {
        if (!l.through) out.push_back({link_column(l.name), "uuid"});
    }
    return out;
}

std::string pointer_column(const schema::TypeDescriptor& type, std::string_view pointer) {
    const bool is_link_column = std::ranges::any_of(
        type.links, [&](const schema::LinkDescriptor& l) { return l.name == pointer && !l.through; });
    return is_link_column ? link_column(pointer) : std::string(pointer);
}

std::optional<std::string> primary_key_line(const schema::TypeDescriptor& type) {
    std::string keys;
    for (const auto& p : type.properties) {
        if (!p.is_pk) continue;
        if (!keys.empty()) keys += ", ";
        keys += sql::qi(p.name);
    }
    if (keys.empty()) return std::nullopt;
    return "    PRIMARY KEY (" + keys + ")";
}

}  // namespace zorva::diff
