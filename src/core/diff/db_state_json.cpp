#include "core/diff/db_state_json.hpp"

#include "common/json_record.hpp"

namespace zorva::diff {
namespace {

using json::Absent;
constexpr auto Req = Absent::Required;
// Whatever a producer may leave out also reads when missing in the array form.
constexpr auto Def = Absent::Default;

template <class R>
struct Fields;

#define ZORVA_RECORD(Type, Count) ZORVA_JSON_FIELDS(Fields, Type, "struct " #Type, Count)

ZORVA_RECORD(DbState, 9) {
    v("schemas", r.schemas, Def);
    v("tables", r.tables, Def);
    v("enums", r.enums, Def);
    v("domains", r.domains, Def);
    v("composites", r.composites, Def);
    v("sequences", r.sequences, Def);
    v("views", r.views, Def);
    v("functions", r.functions, Def);
    v("extensions", r.extensions, Def);
}

ZORVA_RECORD(DbTable, 10) {
    v("schema", r.schema, Req);
    v("name", r.name, Req);
    v("columns", r.columns, Req);
    v("foreign_keys", r.foreign_keys, Req);
    v("indexes", r.indexes, Req);
    v("checks", r.checks, Req);
    v("triggers", r.triggers, Def);
    // Snapshots stored before these were recorded lack them.
    v("cache_trigger_firing", r.cache_trigger_firing, Def);
    v("partition_by", r.partition_by, Def);
    v("primary_key", r.primary_key, Def);
}

ZORVA_RECORD(DbColumn, 5) {
    v("name", r.name, Req);
    v("pg_type", r.pg_type, Req);
    v("nullable", r.nullable, Req);
    v("is_generated", r.is_generated, Req);
    v("column_default", r.column_default, Def);
}

ZORVA_RECORD(DbForeignKey, 5) {
    v("constraint_name", r.constraint_name, Req);
    v("local_column", r.local_column, Req);
    v("ref_schema", r.ref_schema, Req);
    v("ref_table", r.ref_table, Req);
    v("on_delete", r.on_delete, Def);  // snapshots stored before it was recorded lack it
}

ZORVA_RECORD(DbIndex, 7) {
    v("name", r.name, Req);
    v("is_unique", r.is_unique, Req);
    v("method", r.method, Req);
    v("columns", r.columns, Def);
    v("predicate", r.predicate, Def);
    v("key", r.key, Def);
    v("definition", r.definition, Def);  // snapshots stored before it was recorded lack it
}

ZORVA_RECORD(DbCheck, 2) {
    v("constraint_name", r.constraint_name, Req);
    v("definition", r.definition, Def);  // snapshots stored before it was recorded lack it
}

ZORVA_RECORD(DbEnum, 3) {
    v("schema", r.schema, Req);
    v("name", r.name, Req);
    v("members", r.members, Req);
}

ZORVA_RECORD(DbComposite, 3) {
    v("schema", r.schema, Req);
    v("name", r.name, Req);
    v("attributes", r.attributes, Def);
}

ZORVA_RECORD(DbCompositeAttr, 2) {
    v("name", r.name, Req);
    v("pg_type", r.pg_type, Req);
}

ZORVA_RECORD(DbDomain, 3) {
    v("schema", r.schema, Req);
    v("name", r.name, Req);
    v("checks", r.checks, Def);
}

ZORVA_RECORD(DbSequence, 2) {
    v("schema", r.schema, Req);
    v("name", r.name, Req);
}

ZORVA_RECORD(DbView, 4) {
    v("schema", r.schema, Req);
    v("name", r.name, Req);
    v("body_hash", r.body_hash, Req);
    v("definition_hash", r.definition_hash, Def);  // snapshots stored before it was recorded lack it
}

ZORVA_RECORD(DbFunction, 4) {
    v("schema", r.schema, Req);
    v("name", r.name, Req);
    v("body_hash", r.body_hash, Req);
    v("definition_hash", r.definition_hash, Def);  // snapshots stored before it was recorded lack it
}

#undef ZORVA_RECORD

// Every value of a state is a text, a boolean, an optional text, a list or a record: the
// record binding needs nothing further.
class StateReader : public json::RecordReader<StateReader, Fields> {
public:
    using RecordReader::RecordReader;
};

class StateWriter : public json::RecordWriter<StateWriter, Fields> {
public:
    using RecordWriter::RecordWriter;
};

}  // namespace

std::string db_state_to_json(const DbState& state) {
    std::string out;
    StateWriter(out).write(state);
    return out;
}

std::expected<DbState, std::string> db_state_from_json(std::string_view text) {
    StateReader reader(text);
    DbState state;
    if (!reader.read_document<DbState>(state)) return std::unexpected(reader.error_text());
    return state;
}

}  // namespace zorva::diff
