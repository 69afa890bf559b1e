/*
 * Describes the schema's records to the JSON code as data: for each record, a list of visitor
 * calls giving a key, the member it belongs to and the rule for an absent value. Code that walks a
 * record passes a visitor and names no member itself. The order of the calls is part of the
 * format, since a record may also be read from an array of its field values, so moving a line
 * changes how such arrays are read. The name arrays near the end do the same for enums: a name's
 * position there is the enumerator's value or the index of the variant alternative.
 */
#pragma once
// Internal to the schema JSON form: each record's fields once, in declaration order, with
// what an absent value reads as. The writer, the reader and the JSON value form all walk these
// lists, so the three cannot disagree on keys or order.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/json_record.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::schema::json_detail {

using json::Absent;
using json::is_optional_v;
using json::is_vector_v;

// Short names for the third argument of each `v` call, so that a field's key, member and absence
// rule fit on one line.
inline constexpr auto Req = Absent::Required;
inline constexpr auto Opt = Absent::ObjectDefault;
inline constexpr auto Def = Absent::Default;

// Only declared here, so using it with a type that has no list below is a compile error rather
// than an empty record.
template <class R>
struct Fields;  // static constexpr `expecting` and `count`; static `each(record, visitor)`

// The braces after each use are a function body in which `r` is the record and `v` the visitor.
// Count must equal the number of `v` calls in that body, so adding a field means changing both.
#define ZORVA_RECORD(Type, Expecting, Count) ZORVA_JSON_FIELDS(Fields, Type, Expecting, Count)

// The reader walks this list over a SchemaLists, not a SchemaDescriptor, so a list added here
// needs a member of the same name in both.
ZORVA_RECORD(SchemaDescriptor, "struct SchemaDescriptor", 8) {
    v("types", r.types, Req);
    v("scalars", r.scalars, Req);
    v("enums", r.enums, Req);
    v("named_tuples", r.named_tuples, Req);
    v("globals", r.globals, Req);
    v("functions", r.functions, Req);
    v("aliases", r.aliases, Req);
    v("channels", r.channels, Req);
}

ZORVA_RECORD(TypeDescriptor, "struct TypeDescriptor", 21) {
    v("name", r.name, Req);
    v("module", r.module, Req);
    v("table", r.table, Req);
    // The trailing underscore belongs to the stored key too; tidying it away would stop saved
    // schemas from matching.
    v("abstract_", r.abstract_, Req);
    v("materialized", r.materialized, Req);
    v("description", r.description, Opt);
    v("parents", r.parents, Req);
    v("interfaces", r.interfaces, Req);
    // Def, unlike its neighbours, which are Req: a text without this key still reads. The same
    // holds for "partition" below.
    v("bases", r.bases, Def);
    v("properties", r.properties, Req);
    v("links", r.links, Req);
    v("multilinks", r.multilinks, Req);
    v("computed", r.computed, Req);
    v("constraints", r.constraints, Req);
    v("indexes", r.indexes, Req);
    v("partition", r.partition, Def);
    v("vector_indexes", r.vector_indexes, Req);
    v("search_indexes", r.search_indexes, Req);
    v("triggers", r.triggers, Req);
    v("junction", r.junction, Req);
    v("signals", r.signals, Req);
}

// "name", "pg_type" and the flags have to be present, while the descriptive and default fields may
// be missing; a new field that saved texts lack cannot be Req without making them unreadable.
ZORVA_RECORD(PropertyDescriptor, "struct PropertyDescriptor", 13) {
    v("name", r.name, Req);
    v("pg_type", r.pg_type, Req);
    v("nullable", r.nullable, Req);
    v("default_sql", r.default_sql, Opt);
    v("default_vexl", r.default_vexl, Opt);
    v("description", r.description, Opt);
    v("check_constraints", r.check_constraints, Req);
    v("is_exclusive", r.is_exclusive, Req);
    v("is_pk", r.is_pk, Req);
    v("is_readonly", r.is_readonly, Req);
    v("rewrites", r.rewrites, Req);
    v("tuple_members", r.tuple_members, Opt);
    v("column_type", r.column_type, Opt);
}

ZORVA_RECORD(ComputedDescriptor, "struct ComputedDescriptor", 5) {
    v("name", r.name, Req);
    v("expression", r.expression, Req);
    v("return_type", r.return_type, Opt);
    // This field and the next are the record's two Def entries, so a computed value saved with
    // only its name and expression still reads.
    v("link_target", r.link_target, Def);
    v("link_multi", r.link_multi, Def);
}

ZORVA_RECORD(LinkDescriptor, "struct LinkDescriptor", 10) {
    v("name", r.name, Req);
    v("target", r.target, Req);
    v("nullable", r.nullable, Req);
    v("description", r.description, Opt);
    v("default_vexl", r.default_vexl, Opt);
    v("is_exclusive", r.is_exclusive, Req);
    v("is_readonly", r.is_readonly, Req);
    v("rewrites", r.rewrites, Req);
    v("on_delete", r.on_delete, Req);
    // Last here but third in MultiLinkDescriptor, so the array forms of the two link records are
    // not interchangeable.
    v("through", r.through, Opt);
}

ZORVA_RECORD(MultiLinkDescriptor, "struct MultiLinkDescriptor", 8) {
    v("name", r.name, Req);
    v("target", r.target, Req);
    v("through", r.through, Opt);
    v("nullable", r.nullable, Req);
    v("description", r.description, Opt);
    v("default_vexl", r.default_vexl, Opt);
    v("on_delete", r.on_delete, Req);
    // Def here, whereas a single link's "is_exclusive" is Req: a multilink may leave it out, a
    // link may not.
    v("is_exclusive", r.is_exclusive, Def);
}

ZORVA_RECORD(OnDeletePolicy, "struct OnDeletePolicy", 2) {
    v("side", r.side, Req);
    v("action", r.action, Req);
}

ZORVA_RECORD(RewriteEntry, "struct RewriteEntry", 2) {
    v("on", r.on, Req);
    v("handler", r.handler, Req);
}

// Even with a single field this is a record, so an entry is written as an object with the key "on"
// and not as the bare value.
ZORVA_RECORD(SignalEntry, "struct SignalEntry", 1) { v("on", r.on, Req); }

ZORVA_RECORD(TriggerDescriptor, "struct TriggerDescriptor", 3) {
    v("on", r.on, Req);
    v("timing", r.timing, Req);
    v("handler", r.handler, Req);
}

ZORVA_RECORD(IndexDescriptor, "struct IndexDescriptor", 4) {
    v("pointers", r.pointers, Req);
    v("expression", r.expression, Opt);
    v("unique", r.unique, Req);
    v("unless", r.unless, Opt);
}

ZORVA_RECORD(PartitionDescriptor, "struct PartitionDescriptor", 4) {
    v("pointer", r.pointer, Req);
    v("interval", r.interval, Req);
    v("premake", r.premake, Req);
    v("retention", r.retention, Opt);
}

ZORVA_RECORD(VectorIndexDescriptor, "struct VectorIndexDescriptor", 5) {
    v("index_name", r.index_name, Opt);
    v("pointers", r.pointers, Req);
    v("model", r.model, Req);
    v("metric", r.metric, Req);
    v("dimensions", r.dimensions, Req);
}

ZORVA_RECORD(SearchIndexDescriptor, "struct SearchIndexDescriptor", 3) {
    v("index_name", r.index_name, Opt);
    v("backend", r.backend, Req);
    v("pointers", r.pointers, Req);
}

ZORVA_RECORD(SearchPointerDescriptor, "struct SearchPointerDescriptor", 2) {
    v("name", r.name, Req);
    v("weight", r.weight, Req);
}

ZORVA_RECORD(ScalarDescriptor, "struct ScalarDescriptor", 6) {
    v("name", r.name, Req);
    v("module", r.module, Req);
    v("base", r.base, Req);
    v("pg_type", r.pg_type, Req);
    v("check_constraints", r.check_constraints, Req);
    v("is_sequence", r.is_sequence, Req);
}

ZORVA_RECORD(EnumDescriptor, "struct EnumDescriptor", 3) {
    v("name", r.name, Req);
    v("module", r.module, Req);
    v("members", r.members, Req);
}

ZORVA_RECORD(NamedTupleDescriptor, "struct NamedTupleDescriptor", 3) {
    v("name", r.name, Req);
    v("module", r.module, Req);
    v("members", r.members, Req);
}

ZORVA_RECORD(TupleMemberDescriptor, "struct TupleMemberDescriptor", 2) {
    // Optional because tuple members may go unnamed; "kind" is what tells them apart, and it is
    // read as an enum with data.
    v("name", r.name, Opt);
    v("kind", r.kind, Req);
}

// This and the other "struct variant" records are payloads of enums with data. They are reached
// through the variant's name, as in {"Scalar": {"pg_type": ...}}, and not as values of their own.
ZORVA_RECORD(TupleMemberKind::Scalar, "struct variant TupleMemberKind::Scalar", 1) { v("pg_type", r.pg_type, Req); }

ZORVA_RECORD(TupleMemberKind::Enum, "struct variant TupleMemberKind::Enum", 2) {
    v("module", r.module, Req);
    v("name", r.name, Req);
}

ZORVA_RECORD(TupleMemberKind::NamedTuple, "struct variant TupleMemberKind::NamedTuple", 2) {
    v("module", r.module, Req);
    v("name", r.name, Req);
}

ZORVA_RECORD(TupleMemberKind::Tuple, "struct variant TupleMemberKind::Tuple", 1) { v("members", r.members, Req); }

// The two TypeConstraint payloads share no key, but the reader does not choose by keys: the
// enclosing variant name decides which list applies.
ZORVA_RECORD(TypeConstraint::Exclusive, "struct variant TypeConstraint::Exclusive", 2) {
    v("pointers", r.pointers, Req);
    v("unless", r.unless, Opt);
}

ZORVA_RECORD(TypeConstraint::Expression, "struct variant TypeConstraint::Expression", 1) { v("expr", r.expr, Req); }

ZORVA_RECORD(GlobalDescriptor, "struct GlobalDescriptor", 6) {
    v("name", r.name, Req);
    v("module", r.module, Req);
    v("scalar_type", r.scalar_type, Req);
    v("required", r.required, Req);
    v("default_expr", r.default_expr, Opt);
    v("computed_expr", r.computed_expr, Opt);
}

ZORVA_RECORD(FunctionParamDescriptor, "struct FunctionParamDescriptor", 2) {
    v("name", r.name, Req);
    v("pg_type", r.pg_type, Req);
}

ZORVA_RECORD(FunctionDescriptor, "struct FunctionDescriptor", 9) {
    v("name", r.name, Req);
    v("module", r.module, Req);
    v("params", r.params, Req);
    v("return_pg_type", r.return_pg_type, Req);
    v("return_is_object", r.return_is_object, Req);
    v("return_is_set", r.return_is_set, Req);
    v("return_is_polymorphic", r.return_is_polymorphic, Req);
    v("volatility", r.volatility, Req);
    v("body", r.body, Req);
}

ZORVA_RECORD(AliasDescriptor, "struct AliasDescriptor", 3) {
    v("name", r.name, Req);
    v("module", r.module, Req);
    v("expr", r.expr, Req);
}

ZORVA_RECORD(ChannelDescriptor, "struct ChannelDescriptor", 5) {
    v("name", r.name, Req);
    v("module", r.module, Req);
    v("wire_name", r.wire_name, Req);
    // An enum with data whose alternatives have no list here: the reader takes the one value each
    // of them holds directly after the variant name.
    v("payload", r.payload, Req);
    v("description", r.description, Opt);
}

#undef ZORVA_RECORD

template <class R>
concept Record = json::FieldRecord<Fields, R>;

// Enums without data: their variant names in declaration order.
template <class E>
struct UnitEnum;

// Names must follow the enumerators, which have to count up from 0 without gaps, because the
// reader casts the position it finds to the enum. "DeferredRestrict" at position 2 of the next
// list becomes the DeleteAction of value 2.
template <>
struct UnitEnum<DeleteSide> {
    static constexpr std::array<std::string_view, 2> names{"Target", "Source"};
};
template <>
struct UnitEnum<DeleteAction> {
    // The stated size must match too: a larger one would still compile and leave empty names at
    // the end.
    static constexpr std::array<std::string_view, 6> names{"Allow",        "Restrict",     "DeferredRestrict",
                                                           "DeleteSource", "DeleteTarget", "DeleteTargetIfOrphan"};
};
template <>
struct UnitEnum<PartitionInterval> {
    static constexpr std::array<std::string_view, 4> names{"Daily", "Weekly", "Monthly", "Yearly"};
};
template <>
struct UnitEnum<SearchBackend> {
    static constexpr std::array<std::string_view, 3> names{"Postgres", "OpenSearch", "Meilisearch"};
};
template <>
struct UnitEnum<SearchWeight> {
    static constexpr std::array<std::string_view, 4> names{"A", "B", "C", "D"};
};

// Holds just for enums given a name list above; the reader uses it to pick the branch for enums
// without data.
template <class E>
concept UnitEnumType = requires { UnitEnum<E>::names; };

// Enums with data: the variant names, in the order of the std::variant alternatives.
inline constexpr std::array<std::string_view, 4> kTupleMemberKindNames{"Scalar", "Enum", "NamedTuple", "Tuple"};
// The position found here selects the alternative to construct, so a swap would read a payload
// into the wrong type.
inline constexpr std::array<std::string_view, 2> kTypeConstraintNames{"Exclusive", "Expression"};
inline constexpr std::array<std::string_view, 3> kChannelPayloadNames{"Type", "Scalar", "Object"};

// True for a plain std::pair only; a const or reference type does not match, so it has to be asked
// with the bare type.
template <class T>
inline constexpr bool is_pair_v = false;
template <class A, class B>
inline constexpr bool is_pair_v<std::pair<A, B>> = true;

}  // namespace zorva::schema::json_detail
