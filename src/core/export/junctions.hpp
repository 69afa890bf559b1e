#pragma once
// Junction tables: the table of a multi-link, or of a single link stored through a junction type,
// one row per (source, target) pair, and the foreign keys of their `target` columns.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/index_body.hpp"
#include "core/export/link_targets.hpp"
#include "core/export/schema_compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::export_ {

// "{table}.{link}": one identifier, in the owner's schema.
std::string junction_name(std::string_view owner_table, std::string_view link);

// Every junction-backed link of the types that are neither abstract nor junction types, in the
// order their tables are written: per type, its multi-links, then its single links with
// `through`, each in declared order.
struct JunctionLink {
    const schema::TypeDescriptor* owner;
    std::string_view name;
    std::string_view target;
    const std::optional<std::string>* through;
    const std::vector<schema::OnDeletePolicy>* on_delete;
    bool single;
    bool exclusive;
};
void for_each_junction_link(const schema::SchemaDescriptor& schema, const std::function<void(const JunctionLink&)>& f);

// The junction type `through` names: the first type of that name, when it is a junction type.
const schema::TypeDescriptor* through_type(const schema::SchemaDescriptor& schema,
                                           const std::optional<std::string>& through);

// Appends the junction table's CREATE TABLE, its indexes (`junction_indexes`, those that
// compile) and its cache-invalidation trigger. `single` keys it by source alone; `exclusive`
// makes every target unique. The properties of `through`, when it names a junction type (the
// first type of that name decides), other than `id` become columns.
void emit_one_junction_table(const schema::SchemaDescriptor& schema, const schema::TypeDescriptor& owner,
                             std::string_view link, const std::optional<std::string>& through, bool single,
                             bool exclusive, std::string& out, const SchemaCompiler& compiler = query_compiler());

// An index of a junction table.
struct JunctionIndex {
    std::string name;               // capped, unquoted
    bool unique = false;
    std::optional<IndexBody> body;  // none for a declaration that does not compile
    bool on_target = false;         // the index on `target` alone that every junction table has
    friend bool operator==(const JunctionIndex&, const JunctionIndex&) = default;
};

// The indexes of the junction table `junction` (unquoted) of a link through `through`. First
// the one on `target`, named as an index over that pointer is: without it, deleting a target
// (whose key cascades to, or is checked against, the junction rows) and every walk of the link
// backwards read the whole table. A link that is `exclusive` has none, as its unique target
// key serves. Then the indexes the junction type declares, in order, named after the junction
// table as a type's are after its own table. A declaration that compiles to that name takes the
// place of the index on `target`, or is that index when it is the same.
std::vector<JunctionIndex> junction_indexes(const schema::SchemaDescriptor& schema, std::string_view junction,
                                            const std::optional<std::string>& through, bool exclusive,
                                            const SchemaCompiler& compiler = query_compiler());

struct JunctionForeignKey {
    std::string module;      // the owner's
    std::string junction;    // unquoted
    std::string constraint;  // "{table}_{link}_target_fkey", unquoted
    std::string ddl;         // the ALTER TABLE statement, no line feed
    friend bool operator==(const JunctionForeignKey&, const JunctionForeignKey&) = default;
};

// The foreign keys of the junctions' target columns, in junction order; none for a target that is
// polymorphic or no type of the schema.
std::vector<JunctionForeignKey> junction_fk_constraints(const schema::SchemaDescriptor& schema, const TableMap& tables);

// The keys that make the pairs of a through type with a table of its own unique, so that a
// link written twice is one row: (owner column, target column) per multi-link it serves, (owner
// column) per single link, each once, in junction order. None where the links are not found,
// and none that an exclusive constraint of the type already makes.
std::vector<std::vector<std::string>> through_pair_keys(const schema::SchemaDescriptor& schema,
                                                        const schema::TypeDescriptor& through);

// The cache-invalidation trigger of a table, without a trailing line feed.
std::string cache_trigger_ddl(std::string_view qualified_table);
inline constexpr std::string_view kCacheTriggerName = "zorva_cache_invalidate";
// When that trigger fires, in the words a database state records it by: its timing, its events in
// the order INSERT, UPDATE, DELETE, TRUNCATE joined by " OR ", and its level.
inline constexpr std::string_view kCacheTriggerFiring = "AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE FOR EACH STATEMENT";

}  // namespace zorva::export_
