/*
 * Turns the differences between two schemas' index declarations into DDL, pairing each concrete
 * target type with its previous namesake and each junction link likewise. An Amender compares
 * search and vector descriptors directly, while plain indexes are first compiled to PlainIndex
 * lists that plain() compares by name. Junction tables take the same plain() path once the types
 * are done. The operations go into one shared vector and depend on its order, since a drop has to
 * precede the creation that reuses its name.
 */
#include "core/diff/index_amendments.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "common/sql_quote.hpp"
#include "core/diff/deferred_index.hpp"
#include "core/export/index_body.hpp"
#include "core/export/index_names.hpp"
#include "core/export/junctions.hpp"
#include "core/schema/schema_json.hpp"

namespace zorva::indexes {
namespace {

using schema::SearchIndexDescriptor;
using schema::TypeDescriptor;
using schema::VectorIndexDescriptor;

bool is_postgres(const SearchIndexDescriptor& s) { return s.backend == schema::SearchBackend::Postgres; }

// Considers PostgreSQL-backed indexes alone, so an index that moved to another backend comes back
// as null and counts as new or removed. Two absent names compare equal, which pairs the unnamed
// indexes of both schemas; of several, the first is taken.
const SearchIndexDescriptor* find_postgres_search(const TypeDescriptor& t, const std::optional<std::string>& name) {
    for (const auto& s : t.search_indexes) {
        if (s.index_name == name && is_postgres(s)) return &s;
    }
    return nullptr;
}

const VectorIndexDescriptor* find_vector(const TypeDescriptor& t, const std::optional<std::string>& name) {
    for (const auto& v : t.vector_indexes) {
        if (v.index_name == name) return &v;
    }
    return nullptr;
}

// Gives descriptors a comparable form. A record that cannot be serialised becomes nullopt: it
// differs from one that can, while two such records compare equal and count as unchanged.
template <class Record>
std::optional<nlohmann::json> json_of(const Record& r) {
    try {
        return schema::to_json_value(r);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// Writes the index statements of one table.
class TableIndexOps {
public:
    TableIndexOps(const std::string& module, const std::string& table, bool for_migration, std::vector<diff::DiffOp>& out)
        : module_(module), for_migration_(for_migration), concurrently_(for_migration ? "CONCURRENTLY " : ""),
          table_(sql::qn(module, table)), out_(out) {}

    // Pairs entries by name: with before {a, b} and now {b, c}, `a` is dropped, `b` is rebuilt if
    // its definition changed, and `c` is passed over because the diff creates it.
    void plain(const std::vector<PlainIndex>& before, const std::vector<PlainIndex>& now) {
        for (const auto& b : before) {
            if (std::ranges::none_of(now, [&](const PlainIndex& n) { return n.name == b.name; })) drop_index(b.name);
        }
        for (const auto& n : now) {
            const auto b = std::ranges::find_if(before, [&](const PlainIndex& p) { return p.name == n.name; });
            // A definition missing on either side leaves nothing to compare, so the index in the
            // database stays as it is.
            if (b == before.end() || !b->definition || !n.definition || *b->definition == *n.definition) continue;
            // The drop has to come first: the rebuilt index keeps the name, and IF NOT EXISTS
            // would otherwise find the old one and build nothing.
            drop_index(n.name);
            index(fmt::format("CREATE {}INDEX {}IF NOT EXISTS {} ON {} {}{};", n.definition->unique ? "UNIQUE " : "",
                              concurrently_, sql::qi(n.name), table_, n.definition->body,
                              n.definition->predicate));
        }
    }

protected:
    void alter(std::string sql) { out_.push_back({std::move(sql), false}); }
    // PostgreSQL refuses CREATE and DROP INDEX CONCURRENTLY inside a transaction block, hence the
    // flag follows the mode here, whereas ALTER TABLE statements carry false in both.
    void index(std::string sql) { out_.push_back({std::move(sql), for_migration_}); }
    // Expects `column` quoted already, unlike drop_index, which quotes the name itself. PostgreSQL
    // drops a column's indexes along with it.
    void drop_column(const std::string& column) {
        alter(fmt::format("ALTER TABLE {} DROP COLUMN IF EXISTS {};", table_, column));
    }
    // Every name given here is capped already; capping twice would move a name of multi-byte
    // characters that the first cap left longer than 63 bytes.
    void drop_index(const std::string& name) {
        index(fmt::format("DROP INDEX {}IF EXISTS {};", concurrently_, sql::qn(module_, name)));
    }

    std::string module_;
    bool for_migration_;
    std::string_view concurrently_;
    std::string table_;
    std::vector<diff::DiffOp>& out_;
};

// Appends the operations of one type present in both schemas.
class Amender : public TableIndexOps {
public:
    Amender(const TypeDescriptor& target, const TypeDescriptor& previous, bool for_migration, std::vector<diff::DiffOp>& out)
        : TableIndexOps(target.module, target.table, for_migration, out), t_(target), p_(previous) {}

    void changed_search_indexes() {
        for (const auto& s : t_.search_indexes) {
            if (!is_postgres(s)) continue;
            const SearchIndexDescriptor* before = find_postgres_search(p_, s.index_name);
            if (before == nullptr || json_of(*before) == json_of(s)) continue;
            const std::string column = sql::qi(s.column_name());
            // The tsvector expression is part of the generated column, so a change means a new
            // column. Dropping the old one takes its GIN index along, and PostgreSQL computes the
            // new one for existing rows as it is added.
            drop_column(column);
            alter(fmt::format("ALTER TABLE {} ADD COLUMN IF NOT EXISTS {} tsvector GENERATED ALWAYS AS ({}) STORED;", table_,
                              column, tsvector_expr(s)));
            index(fmt::format("CREATE INDEX {}IF NOT EXISTS {} ON {} USING gin ({});", concurrently_,
                              sql::qi(search_index_name(t_.table, s)), table_, column));
        }
    }

    void removed_search_indexes() {
        for (const auto& s : p_.search_indexes) {
            if (!is_postgres(s) || find_postgres_search(t_, s.index_name) != nullptr) continue;
            drop_column(sql::qi(s.column_name()));
        }
    }

    void changed_vector_indexes() {
        for (const auto& v : t_.vector_indexes) {
            const VectorIndexDescriptor* before = find_vector(p_, v.index_name);
            if (before == nullptr) continue;
            // The metric only picks the index's operator class, so at equal width the column and
            // its stored vectors are kept. Going from 768 to 384 dimensions changes the column
            // type instead: the column is dropped with its vectors and index, and comes back
            // holding NULL until it is filled again.
            const bool same_width = before->dimensions == v.dimensions;
            if (same_width && before->metric == v.metric) continue;
            const std::string column = sql::qi(v.column_name());
            const std::string name = vector_index_name(t_.table, v);
            if (same_width) {
                drop_index(name);
            } else {
                drop_column(column);
                alter(fmt::format("ALTER TABLE {} ADD COLUMN IF NOT EXISTS {} vector({});", table_, column, v.dimensions));
            }
            index(fmt::format("CREATE INDEX {}IF NOT EXISTS {} ON {} USING hnsw ({} {});", concurrently_, sql::qi(name),
                              table_, column, vector_opclass(v.metric)));
        }
    }

    void removed_vector_indexes() {
        for (const auto& v : p_.vector_indexes) {
            if (find_vector(t_, v.index_name) != nullptr) continue;
            // Dropped ahead of the column, which would otherwise take the index with it and leave
            // no concurrent drop in a migration.
            drop_index(vector_index_name(t_.table, v));
            drop_column(sql::qi(v.column_name()));
        }
    }

private:
    const TypeDescriptor& t_;
    const TypeDescriptor& p_;
};

// Takes the table name from the caller instead of deriving it from the link, so that the lists of
// both schemas can carry the same names and be paired by plain().
std::vector<PlainIndex> plain_junction_indexes(const schema::SchemaDescriptor& schema, const std::string& junction,
                                               const export_::JunctionLink& link,
                                               const export_::SchemaCompiler& compiler) {
    std::vector<PlainIndex> out;
    for (auto& index : export_::junction_indexes(schema, junction, *link.through, link.exclusive, compiler)) {
        PlainIndex entry{std::move(index.name), std::nullopt};
        if (index.body) {
            entry.definition = PlainIndexDefinition{index.unique, std::move(index.body->body), std::move(index.body->predicate)};
        }
        out.push_back(std::move(entry));
    }
    return out;
}

// The junction tables of both schemas: those of links through a junction type carry its
// indexes, and the index on `target` goes and comes with a link's exclusiveness.
void amend_junction_indexes(const schema::SchemaDescriptor& target, const schema::SchemaDescriptor& previous,
                            bool for_migration, const export_::SchemaCompiler& compiler, std::vector<diff::DiffOp>& out) {
    // Keyed by the owner's module::Name and the link name, not by table, so that a link is still
    // found after its owner's table has been renamed.
    std::map<std::pair<std::string, std::string>, export_::JunctionLink> before;
    export_::for_each_junction_link(previous, [&](const export_::JunctionLink& link) {
        before.try_emplace({schema::qualified_name(*link.owner), std::string(link.name)}, link);
    });
    export_::for_each_junction_link(target, [&](const export_::JunctionLink& link) {
        const auto was = before.find({schema::qualified_name(*link.owner), std::string(link.name)});
        if (was == before.end()) return;
        // Named after the table as the target schema has it, in both lists: a renamed owner's
        // junction table is renamed with its indexes before these run.
        const std::string junction = export_::junction_name(link.owner->table, link.name);
        TableIndexOps(link.owner->module, junction, for_migration, out)
            .plain(plain_junction_indexes(previous, junction, was->second, compiler),
                   plain_junction_indexes(target, junction, link, compiler));
    });
}

}  // namespace

std::vector<PlainIndex> plain_indexes(const schema::SchemaDescriptor& schema, const TypeDescriptor& type,
                                      const export_::SchemaCompiler& compiler) {
    std::vector<PlainIndex> out;
    out.reserve(type.indexes.size());
    for (std::size_t i = 0; i < type.indexes.size(); ++i) {
        const auto& index = type.indexes[i];
        // The entry is made before the body is compiled, so an index that fails to compile keeps
        // its place; without it, plain() would take the name for a removed index and drop it.
        PlainIndex entry{plain_index_name(type.table, index, i), std::nullopt};
        if (auto body = export_::index_body_and_predicate(type, index.pointers, index.expression, index.unless, schema,
                                                          compiler)) {
            entry.definition = PlainIndexDefinition{index.unique, std::move(body->body), std::move(body->predicate)};
        }
        out.push_back(std::move(entry));
    }
    return out;
}

std::vector<diff::DiffOp> index_amendment_ops(const schema::SchemaDescriptor& target,
                                              const schema::SchemaDescriptor* previous, bool for_migration,
                                              const export_::SchemaCompiler& compiler) {
    std::vector<diff::DiffOp> out;
    if (previous == nullptr) return out;
    for (const auto& t : target.types) {
        if (t.abstract_) continue;
        const TypeDescriptor* before = find_type(previous->types, schema::qualified_name(t));
        if (before == nullptr) continue;
        Amender amend(t, *before, for_migration, out);
        amend.changed_search_indexes();
        amend.removed_search_indexes();
        // A junction type's indexes live on the junction tables of the links through it.
        if (!t.junction) amend.plain(plain_indexes(*previous, *before, compiler), plain_indexes(target, t, compiler));
        amend.changed_vector_indexes();
        amend.removed_vector_indexes();
    }
    // Covers the junction types' indexes passed over in the loop, on the table of each link
    // through them.
    amend_junction_indexes(target, *previous, for_migration, compiler, out);
    return out;
}

}  // namespace zorva::indexes
