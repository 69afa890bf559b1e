#include "core/schema/descriptors.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "common/json_reader.hpp"
#include "common/text/lower.hpp"
#include "core/schema/qualified_name.hpp"
#include "core/schema/schema_fields.hpp"

namespace zorva::schema {

// ---------------------------------------------------------------------------------------------
// Tuple nesting

namespace {

// The deepest member list, and the deepest one holding a member, the outer list counted as 1.
struct Depths {
    std::size_t lists = 0;
    std::size_t members = 0;
};

Depths measure(const std::vector<TupleMemberDescriptor>& members) {
    // Depth-first over the member lists with an explicit stack, so that measuring a record
    // built deeper than any schema may hold cannot exhaust the call stack.
    struct Item {
        const std::vector<TupleMemberDescriptor>* list;
        std::size_t level;
    };
    std::vector<Item> stack{{&members, 1}};
    Depths deepest;
    while (!stack.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        deepest.lists = std::max(deepest.lists, item.level);
        if (!item.list->empty()) deepest.members = std::max(deepest.members, item.level);
        for (const auto& m : *item.list) {
            if (const auto* t = std::get_if<TupleMemberKind::Tuple>(&m.kind.value)) {
                stack.push_back({&t->members, item.level + 1});
            }
        }
    }
    return deepest;
}

// The saved text puts a named tuple's member list at JSON level 4 (the schema, its list of named
// tuples, the named tuple, its members) and a property's at level 6 (the schema, its types, the
// type, its properties, the property, its members). Each level of member lists below adds four
// (a member, its kind, the kind's payload, the payload's members), and a member that is not a
// tuple ends three levels below its list. The limits are the most the reader's depth allows.
constexpr std::size_t list_json_level(std::size_t first, std::size_t levels) { return first + 4 * (levels - 1); }
constexpr std::size_t kScalarBelowList = 3;
// In a named tuple a list is deeper than any scalar above it: the lists decide.
static_assert(list_json_level(4, kMaxNamedTupleNesting) + kScalarBelowList <= json::kMaxDepth);
static_assert(list_json_level(4, kMaxNamedTupleNesting + 1) > json::kMaxDepth);
// Under a property a scalar at the deepest level ends deeper than an empty list one level down:
// the levels holding members decide.
static_assert(list_json_level(6, kMaxTupleNesting) + kScalarBelowList <= json::kMaxDepth);
static_assert(list_json_level(6, kMaxTupleNesting + 1) <= json::kMaxDepth);
static_assert(list_json_level(6, kMaxTupleNesting + 1) + kScalarBelowList > json::kMaxDepth);

std::string nesting_error(std::size_t levels, std::size_t limit) {
    return fmt::format(
        "tuple members nested {} levels deep exceed the limit of {} levels that a schema can be saved "
        "and loaded with",
        levels, limit);
}

}  // namespace

std::size_t tuple_nesting(const std::vector<TupleMemberDescriptor>& members) { return measure(members).lists; }

std::expected<void, std::string> check_tuple_nesting(const std::vector<TupleMemberDescriptor>& members,
                                                     TuplePlace place) {
    const Depths depths = measure(members);
    const auto levels = place == TuplePlace::NamedTuple ? depths.lists : depths.members;
    const auto limit = max_tuple_nesting(place);
    if (levels > limit) return std::unexpected(nesting_error(levels, limit));
    return {};
}

std::expected<TupleMemberDescriptor, std::string> make_tuple_member(std::optional<std::string> name,
                                                                    TupleMemberKind kind) {
    if (const auto* t = std::get_if<TupleMemberKind::Tuple>(&kind.value)) {
        // The member itself sits in a member list, one level above its own members. Where that
        // list will be is not known yet: a named tuple's, which allows the most, decides here,
        // and the schema checks the actual place when it is assembled.
        const auto levels = tuple_nesting(t->members) + 1;
        if (levels > kMaxNamedTupleNesting) return std::unexpected(nesting_error(levels, kMaxNamedTupleNesting));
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
        if (auto ok = check_tuple_nesting(nt.members, TuplePlace::NamedTuple); !ok) {
            return std::unexpected(fmt::format("named tuple '{}::{}': {}", nt.module, nt.name, ok.error()));
        }
    }
    for (const auto& t : lists.types) {
        for (const auto& p : t.properties) {
            if (!p.tuple_members) continue;
            if (auto ok = check_tuple_nesting(*p.tuple_members, TuplePlace::Property); !ok) {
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
        if (is_qualified_name(name, c.module, c.name)) return &c;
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
