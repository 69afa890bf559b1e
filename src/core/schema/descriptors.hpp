#pragma once
// The schema model: plain value records describing one user schema. Every record owns its
// texts, lists and nested records; a copy is a deep copy and equality compares every field.
// Nothing here resolves names or checks references: consumers do that where they need it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/schema/derived.hpp"
#include "core/schema/enum_descriptor.hpp"
#include "core/schema/qualified_name.hpp"
#include "core/schema/search_backend.hpp"

namespace zorva::schema {

// ---------------------------------------------------------------------------------------------
// Write kinds: the `on` field of rewrites, triggers and signals is the sum of these bits.
inline constexpr std::uint8_t kOnInsert = 1;
inline constexpr std::uint8_t kOnUpdate = 2;
inline constexpr std::uint8_t kOnDelete = 4;

// ---------------------------------------------------------------------------------------------
// Rewrites, triggers and signals.

struct RewriteEntry {
    std::uint8_t on = 0;
    std::string handler{};
    friend bool operator==(const RewriteEntry&, const RewriteEntry&) = default;
};

struct TriggerDescriptor {
    std::uint8_t on = 0;
    std::string timing{};  // "Before", "After" or "InsteadOf"; other texts reach the DDL as they are
    std::string handler{};
    friend bool operator==(const TriggerDescriptor&, const TriggerDescriptor&) = default;
};

struct SignalEntry {
    std::uint8_t on = 0;
    friend bool operator==(const SignalEntry&, const SignalEntry&) = default;
};

// ---------------------------------------------------------------------------------------------
// Tuples: members of named tuples, of tuple-valued properties and of nested anonymous tuples.

struct TupleMemberDescriptor;

// The alternatives of TupleMemberKind, reached as TupleMemberKind::Scalar and so on.
namespace tuple_member_kind {
// A PostgreSQL type text, or a named-tuple reference "__nt__:[module::]name[[]]".
struct Scalar {
    std::string pg_type{};
    friend bool operator==(const Scalar&, const Scalar&) = default;
};
struct Enum {
    std::string module{};
    std::string name{};
    friend bool operator==(const Enum&, const Enum&) = default;
};
struct NamedTuple {
    std::string module{};
    std::string name{};
    friend bool operator==(const NamedTuple&, const NamedTuple&) = default;
};
// A nested anonymous tuple; may be empty.
struct Tuple {
    std::vector<TupleMemberDescriptor> members;  // no initializer: the element type is incomplete here
    friend bool operator==(const Tuple&, const Tuple&);
};
}  // namespace tuple_member_kind

struct TupleMemberKind {
    using Scalar = tuple_member_kind::Scalar;
    using Enum = tuple_member_kind::Enum;
    using NamedTuple = tuple_member_kind::NamedTuple;
    using Tuple = tuple_member_kind::Tuple;

    std::variant<Scalar, Enum, NamedTuple, Tuple> value;

    friend bool operator==(const TupleMemberKind&, const TupleMemberKind&) = default;
};

struct TupleMemberDescriptor {
    std::optional<std::string> name{};  // absent for a positional member
    TupleMemberKind kind{};
    friend bool operator==(const TupleMemberDescriptor&, const TupleMemberDescriptor&) = default;
};

namespace tuple_member_kind {
inline bool operator==(const Tuple& a, const Tuple& b) { return a.members == b.members; }
}  // namespace tuple_member_kind

struct ScalarDescriptor {
    std::string name{};
    std::string module{};
    std::string base{};
    std::string pg_type{};
    std::vector<std::string> check_constraints{};
    bool is_sequence = false;
    friend bool operator==(const ScalarDescriptor&, const ScalarDescriptor&) = default;
};

struct NamedTupleDescriptor {
    std::string name{};
    std::string module{};
    std::vector<TupleMemberDescriptor> members{};
    friend bool operator==(const NamedTupleDescriptor&, const NamedTupleDescriptor&) = default;
};

// Where a list of tuple members sits in a schema.
enum class TuplePlace : std::uint8_t { Property, NamedTuple };

// How deep tuple members may nest, counting the member list of a named tuple or of a property as
// level 1. Deeper nesting would write a schema JSON text that the reader refuses for its nesting
// depth, so such a schema could be saved but never loaded again; it is refused where a schema is
// assembled instead. A property's members sit two JSON levels deeper in the text than a named
// tuple's: under a property, members may sit at most kMaxTupleNesting levels deep (an empty
// tuple there still fits); a named tuple's member lists, empty ones included, may reach
// kMaxNamedTupleNesting levels.
inline constexpr std::size_t kMaxTupleNesting = 30;
inline constexpr std::size_t kMaxNamedTupleNesting = 31;

constexpr std::size_t max_tuple_nesting(TuplePlace place) noexcept {
    return place == TuplePlace::NamedTuple ? kMaxNamedTupleNesting : kMaxTupleNesting;
}

// The levels of member lists in `members`, the list itself counted as 1. Does not recurse.
std::size_t tuple_nesting(const std::vector<TupleMemberDescriptor>& members);

// Fails with a message when `members`, placed at `place`, nests deeper than allowed there.
std::expected<void, std::string> check_tuple_nesting(const std::vector<TupleMemberDescriptor>& members,
                                                     TuplePlace place = TuplePlace::Property);

// Builds a member, failing with a message when its nested tuple would not fit in any member list
// (a named tuple's allows the most).
std::expected<TupleMemberDescriptor, std::string> make_tuple_member(std::optional<std::string> name,
                                                                    TupleMemberKind kind);

// ---------------------------------------------------------------------------------------------
// Properties and computed pointers.

struct PropertyDescriptor {
    std::string name{};
    std::string pg_type{};
    bool nullable = false;
    std::optional<std::string> default_sql{};
    std::optional<std::string> default_vexl{};
    std::optional<std::string> description{};
    std::vector<std::string> check_constraints{};
    bool is_exclusive = false;
    bool is_pk = false;
    bool is_readonly = false;
    std::vector<RewriteEntry> rewrites{};
    std::optional<std::vector<TupleMemberDescriptor>> tuple_members{};
    std::optional<std::string> column_type{};
    friend bool operator==(const PropertyDescriptor&, const PropertyDescriptor&) = default;
};

struct ComputedDescriptor {
    std::string name{};
    std::string expression{};
    std::optional<std::string> return_type{};
    std::optional<std::string> link_target{};
    bool link_multi = false;
    friend bool operator==(const ComputedDescriptor&, const ComputedDescriptor&) = default;
};

// ---------------------------------------------------------------------------------------------
// Links, multi-links and deletion policies.

enum class DeleteSide : std::uint8_t { Target, Source };

enum class DeleteAction : std::uint8_t {
    Allow,
    Restrict,
    DeferredRestrict,
    DeleteSource,
    DeleteTarget,
    DeleteTargetIfOrphan,
};

struct OnDeletePolicy {
    DeleteSide side = DeleteSide::Target;
    DeleteAction action = DeleteAction::Allow;
    friend bool operator==(const OnDeletePolicy&, const OnDeletePolicy&) = default;
};

struct LinkDescriptor {
    std::string name{};
    std::string target{};
    bool nullable = false;
    std::optional<std::string> description{};
    std::optional<std::string> default_vexl{};
    bool is_exclusive = false;
    bool is_readonly = false;
    std::vector<RewriteEntry> rewrites{};
    std::vector<OnDeletePolicy> on_delete{};
    std::optional<std::string> through{};
    friend bool operator==(const LinkDescriptor&, const LinkDescriptor&) = default;
};

struct MultiLinkDescriptor {
    std::string name{};
    std::string target{};
    std::optional<std::string> through{};
    bool nullable = false;
    std::optional<std::string> description{};
    std::optional<std::string> default_vexl{};
    std::vector<OnDeletePolicy> on_delete{};
    bool is_exclusive = false;
    friend bool operator==(const MultiLinkDescriptor&, const MultiLinkDescriptor&) = default;
};

// What a link's `on_delete` list amounts to: of each side only the first entry counts; the
// target side defaults to Restrict and the source side to Allow. A source-side DeleteTarget or
// DeleteTargetIfOrphan anywhere in the list defers target-side Restrict checks to commit.
struct EffectiveDeletePolicy {
    DeleteAction target_action = DeleteAction::Restrict;
    DeleteAction source_action = DeleteAction::Allow;
    bool deferred = false;
    friend bool operator==(const EffectiveDeletePolicy&, const EffectiveDeletePolicy&) = default;
};

EffectiveDeletePolicy effective_delete_policy(const std::vector<OnDeletePolicy>& on_delete);

// ---------------------------------------------------------------------------------------------
// Indexes, partitions and type constraints.

struct IndexDescriptor {
    std::vector<std::string> pointers{};
    std::optional<std::string> expression{};
    bool unique = false;
    std::optional<std::string> unless{};
    friend bool operator==(const IndexDescriptor&, const IndexDescriptor&) = default;
};

enum class PartitionInterval : std::uint8_t { Daily, Weekly, Monthly, Yearly };

struct PartitionDescriptor {
    std::string pointer{};
    PartitionInterval interval = PartitionInterval::Daily;
    std::uint32_t premake = 0;
    std::optional<std::uint32_t> retention{};

    // "{n} days" / weeks / months / years, or nothing without a retention.
    std::optional<std::string> retention_interval() const;

    friend bool operator==(const PartitionDescriptor&, const PartitionDescriptor&) = default;
};

// The alternatives of TypeConstraint, reached as TypeConstraint::Exclusive and so on.
namespace type_constraint {
struct Exclusive {
    std::vector<std::string> pointers{};
    std::optional<std::string> unless{};
    friend bool operator==(const Exclusive&, const Exclusive&) = default;
};
struct Expression {
    std::string expr{};
    friend bool operator==(const Expression&, const Expression&) = default;
};
}  // namespace type_constraint

struct TypeConstraint {
    using Exclusive = type_constraint::Exclusive;
    using Expression = type_constraint::Expression;

    std::variant<Exclusive, Expression> value{};

    friend bool operator==(const TypeConstraint&, const TypeConstraint&) = default;
};

// ---------------------------------------------------------------------------------------------
// Vector and search indexes.

struct VectorIndexDescriptor {
    std::optional<std::string> index_name{};
    std::vector<std::string> pointers{};
    std::string model{};
    std::string metric{};
    std::uint32_t dimensions = 0;

    // The hidden vector column: "__vector__" or "__vector_{index_name}__".
    std::string column_name() const;

    friend bool operator==(const VectorIndexDescriptor&, const VectorIndexDescriptor&) = default;
};

enum class SearchWeight : std::uint8_t { A, B, C, D };

struct SearchPointerDescriptor {
    std::string name{};
    SearchWeight weight = SearchWeight::A;
    friend bool operator==(const SearchPointerDescriptor&, const SearchPointerDescriptor&) = default;
};

struct SearchIndexDescriptor {
    std::optional<std::string> index_name{};
    SearchBackend backend = SearchBackend::Postgres;
    std::vector<SearchPointerDescriptor> pointers{};

    // The hidden tsvector column: "__search__" or "__search_{index_name}__".
    std::string column_name() const;
    // The index's name in an external engine: "{module}__{type}" lower-cased, then
    // "__{index_name}" lower-cased when the index is named (full Unicode lower-casing).
    std::string deferred_index_name(std::string_view module, std::string_view type_name) const;

    friend bool operator==(const SearchIndexDescriptor&, const SearchIndexDescriptor&) = default;
};

// ---------------------------------------------------------------------------------------------
// Object types.

struct TypeDescriptor {
    std::string name{};
    std::string module{};
    std::string table{};
    bool abstract_ = false;
    bool materialized = false;
    std::optional<std::string> description{};
    std::vector<std::string> parents{};
    std::vector<std::string> interfaces{};
    std::vector<std::string> bases{};
    std::vector<PropertyDescriptor> properties{};
    std::vector<LinkDescriptor> links{};
    std::vector<MultiLinkDescriptor> multilinks{};
    std::vector<ComputedDescriptor> computed{};
    std::vector<TypeConstraint> constraints{};
    std::vector<IndexDescriptor> indexes{};
    std::optional<PartitionDescriptor> partition{};
    std::vector<VectorIndexDescriptor> vector_indexes{};
    std::vector<SearchIndexDescriptor> search_indexes{};
    std::vector<TriggerDescriptor> triggers{};
    bool junction = false;
    std::vector<SignalEntry> signals{};
    friend bool operator==(const TypeDescriptor&, const TypeDescriptor&) = default;
};

// ---------------------------------------------------------------------------------------------
// Globals, functions, aliases and channels.

struct GlobalDescriptor {
    std::string name{};
    std::string module{};
    std::string scalar_type{};
    bool required = false;
    std::optional<std::string> default_expr{};
    std::optional<std::string> computed_expr{};
    friend bool operator==(const GlobalDescriptor&, const GlobalDescriptor&) = default;
};

struct FunctionParamDescriptor {
    std::string name{};
    std::string pg_type{};
    friend bool operator==(const FunctionParamDescriptor&, const FunctionParamDescriptor&) = default;
};

struct FunctionDescriptor {
    std::string name{};
    std::string module{};
    std::vector<FunctionParamDescriptor> params{};
    std::string return_pg_type{};
    bool return_is_object = false;
    bool return_is_set = false;
    bool return_is_polymorphic = false;
    std::string volatility{};
    std::string body{};
    friend bool operator==(const FunctionDescriptor&, const FunctionDescriptor&) = default;
};

struct AliasDescriptor {
    std::string name{};
    std::string module{};
    std::string expr{};
    friend bool operator==(const AliasDescriptor&, const AliasDescriptor&) = default;
};

// The alternatives of ChannelPayload, reached as ChannelPayload::Type and so on.
namespace channel_payload {
// The qualified name of an object type.
struct Type {
    std::string type_name{};
    friend bool operator==(const Type&, const Type&) = default;
};
// A PostgreSQL type name.
struct Scalar {
    std::string pg_type{};
    friend bool operator==(const Scalar&, const Scalar&) = default;
};
// Field name and PostgreSQL type pairs of a free-object payload, in declaration order.
struct Object {
    std::vector<std::pair<std::string, std::string>> fields{};
    friend bool operator==(const Object&, const Object&) = default;
};
}  // namespace channel_payload

struct ChannelPayload {
    using Type = channel_payload::Type;
    using Scalar = channel_payload::Scalar;
    using Object = channel_payload::Object;

    std::variant<Type, Scalar, Object> value{};

    friend bool operator==(const ChannelPayload&, const ChannelPayload&) = default;
};

struct ChannelDescriptor {
    std::string name{};
    std::string module{};
    std::string wire_name{};
    ChannelPayload payload{};
    std::optional<std::string> description{};
    friend bool operator==(const ChannelDescriptor&, const ChannelDescriptor&) = default;
};

// ---------------------------------------------------------------------------------------------
// The schema.

// The eight lists of a schema, in declaration order.
struct SchemaLists {
    std::vector<TypeDescriptor> types{};
    std::vector<ScalarDescriptor> scalars{};
    std::vector<EnumDescriptor> enums{};
    std::vector<NamedTupleDescriptor> named_tuples{};
    std::vector<GlobalDescriptor> globals{};
    std::vector<FunctionDescriptor> functions{};
    std::vector<AliasDescriptor> aliases{};
    std::vector<ChannelDescriptor> channels{};
    friend bool operator==(const SchemaLists&, const SchemaLists&) = default;
};

// Qualified names ("module::name") of schema functions.
using FunctionNameSet = std::set<std::string, std::less<>>;

class SchemaReader;

// The whole schema: the eight lists, read by field access, plus the set of functions whose
// bodies read globals, computed once on first request (by the compiler, which knows how) and
// then shared by every thread. The record is not copyable: consumers borrow it, and copy lists
// or records out of it when they need owned values. Equality compares the lists only.
struct SchemaDescriptor : SchemaLists {
    Derived<FunctionNameSet> derived;
    // What the compiler derives from the lists once and keeps with them (its
    // index of the types by name and their interface fan-outs); opaque to the
    // schema model.
    Derived<std::shared_ptr<const void>> compiler_memo;
    // The SHA-256 of the schema's JSON text, which the compiled-query cache keys by: two
    // schema objects of one content share their entries, two contents never do.
    Derived<std::array<std::uint8_t, 32>> content_digest;

    SchemaDescriptor() = default;  // the empty schema
    SchemaDescriptor(SchemaDescriptor&&) noexcept = default;
    SchemaDescriptor& operator=(SchemaDescriptor&&) noexcept = default;

    // Assembles a schema; fails when tuple members nest deeper than their place allows.
    static std::expected<SchemaDescriptor, std::string> make(SchemaLists lists);

    // The first channel whose name, or whose "module::name", equals `name`.
    const ChannelDescriptor* find_channel(std::string_view name) const;

    friend bool operator==(const SchemaDescriptor& a, const SchemaDescriptor& b) {
        return static_cast<const SchemaLists&>(a) == static_cast<const SchemaLists&>(b);
    }

private:
    friend class SchemaReader;
    explicit SchemaDescriptor(SchemaLists lists) : SchemaLists(std::move(lists)) {}
};

// ---------------------------------------------------------------------------------------------
// Variant names, as the JSON form spells them.

std::string_view variant_name(DeleteSide v);
std::string_view variant_name(DeleteAction v);
std::string_view variant_name(PartitionInterval v);
std::string_view variant_name(SearchBackend v);  // also the backend's diagnostic text
std::string_view variant_name(SearchWeight v);

}  // namespace zorva::schema
