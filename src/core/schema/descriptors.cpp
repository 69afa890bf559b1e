#include "core/schema/descriptors.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "common/text/lower.hpp"
#include "core/schema/schema_fields.hpp"

namespace zorva::schema {

// ---------------------------------------------------------------------------------------------
// Tuple nesting

std::size_t tuple_nesting(const std::vector<TupleMemberDescriptor>& members) {
    // Depth-first over the member lists with an explicit stack, so that measuring a record
    // built deeper than any schema may hold cannot exhaust the call stack.
    struct Item {
        const std::vector<TupleMemberDescriptor>* list;
        std::size_t level;
    };
    std::vector<Item> stack{{&members, 1}};
    std::size_t deepest = 0;
    while (!stack.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, item.level);
        for (const auto& m : *item.list) {
            if (const auto* t = std::get_if<TupleMemberKind::Tuple>(&m.kind.value)) {
                stack.push_back({&t->members, item.level + 1});
            }
        }
    }
    return deepest;
}

namespace {

std::string nesting_error(std::size_t levels) {
    return fmt::format(
        "tuple members nested {} levels deep exceed the limit of {} levels that a schema can be saved "
        "and loaded with",
        levels, kMaxTupleNesting);
}

}  // namespace

std::expected<void, std::string> check_tuple_nesting(const std::vector<TupleMemberDescriptor>& members) {
    const auto levels = tuple_nesting(members);
    if (levels > kMaxTupleNesting) return std::unexpected(nesting_error(levels));
    return {};
}

std::expected<TupleMemberDescriptor, std::string> make_tuple_member(std::optional<std::string> name,
                                                                    TupleMemberKind kind) {
    if (const auto* t = std::get_if<TupleMemberKind::Tuple>(&kind.value)) {
        // The member itself sits in a member list, one level above its own members.
        const auto levels = tuple_nesting(t->members) + 1;
        if (levels > kMaxTupleNesting) return std::unexpected(nesting_error(levels));
    }
    return TupleMemberDescriptor{std::move(name), std::move(kind)};
}

// ---------------------------------------------------------------------------------------------
// Links

EffectiveDeletePolicy effective_delete_policy(const std::vector<OnDeletePolicy>& on_delete) {
    EffectiveDeletePolicy out;
    bool have_target = false;
    bool have_source = false;
    for (const auto& p : on_delete) {
        if (p.side == DeleteSide::Target) {
            if (!have_target) out.target_action = p.action, have_target = true;
        } else {
            if (!have_source) out.source_action = p.action, have_source = true;
            if (p.action == DeleteAction::DeleteTarget || p.action == DeleteAction::DeleteTargetIfOrphan) {
                out.deferred = true;
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Partitions and indexes

std::optional<std::string> PartitionDescriptor::retention_interval() const {
    if (!retention) return std::nullopt;
    switch (interval) {
        case PartitionInterval::Daily: return fmt::format("{} days", *retention);
        case PartitionInterval::Weekly: return fmt::format("{} weeks", *retention);
        case PartitionInterval::Monthly: return fmt::format("{} months", *retention);
        case PartitionInterval::Yearly: return fmt::format("{} years", *retention);
    }
    return std::nullopt;
}

std::string VectorIndexDescriptor::column_name() const {
    return index_name ? fmt::format("__vector_{}__", *index_name) : std::string("__vector__");
}

std::string SearchIndexDescriptor::column_name() const {
    return index_name ? fmt::format("__search_{}__", *index_name) : std::string("__search__");
}

std::string SearchIndexDescriptor::deferred_index_name(std::string_view module, std::string_view type_name) const {
    std::string out = text::unicode_lower(fmt::format("{}__{}", module, type_name));
    if (index_name) out = fmt::format("{}__{}", out, text::unicode_lower(*index_name));
    return out;
}

// ---------------------------------------------------------------------------------------------
// The schema

std::expected<SchemaDescriptor, std::string> SchemaDescriptor::make(SchemaLists lists) {
    for (const auto& nt : lists.named_tuples) {
        if (auto ok = check_tuple_nesting(nt.members); !ok) {
            return std::unexpected(fmt::format("named tuple '{}::{}': {}", nt.module, nt.name, ok.error()));
        }
    }
    for (const auto& t : lists.types) {
        for (const auto& p : t.properties) {
            if (!p.tuple_members) continue;
            if (auto ok = check_tuple_nesting(*p.tuple_members); !ok) {
                return std::unexpected(
                    fmt::format("property '{}' of '{}::{}': {}", p.name, t.module, t.name, ok.error()));
            }
        }
    }
    return SchemaDescriptor(std::move(lists));
}

const ChannelDescriptor* SchemaDescriptor::find_channel(std::string_view name) const {
    for (const auto& c : channels) {
        if (c.name == name) return &c;
        // Only "module::name" can match now; test that without building the text.
        if (name.size() == c.module.size() + 2 + c.name.size() && name.starts_with(c.module) &&
            name.substr(c.module.size(), 2) == "::" && name.ends_with(c.name)) {
            return &c;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Variant names

namespace {
template <class E>
std::string_view name_of(E v) {
    return json_detail::UnitEnum<E>::names.at(static_cast<std::size_t>(v));
}
}  // namespace

std::string_view variant_name(DeleteSide v) { return name_of(v); }
std::string_view variant_name(DeleteAction v) { return name_of(v); }
std::string_view variant_name(PartitionInterval v) { return name_of(v); }
std::string_view variant_name(SearchBackend v) { return name_of(v); }
std::string_view variant_name(SearchWeight v) { return name_of(v); }

}  // namespace zorva::schema
