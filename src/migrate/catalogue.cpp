#include "migrate/catalogue.hpp"

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "migrate/calls.hpp"
#include "migrate/catalogue_sql.hpp"

// g++ 12 takes asio's coroutine frame allocation (awaitable_frame_base's operator new
// and its sized operator delete) for a mismatched pair once both are inlined into some of
// these coroutines (GCC bug 109224).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace zorva::migrate {
namespace {

using live_state::Field;
using live_state::Row;
using pgcon::Error;
using value::DecodedValue;

Field field_of(const DecodedValue& v) {
    if (const auto* text = v.get_if<value::Str>()) return text->value;
    if (const auto* flag = v.get_if<value::Bool>()) return flag->value;
    return std::monostate{};
}

DecodedValue names_param(std::span<const std::string_view> names) {
    value::Array array;
    for (std::string_view name : names) array.items.emplace_back(value::Str{std::string(name)});
    return array;
}

// Parameter lists are built outside the coroutines: g++ 12 cannot compile a braced list
// inside one.
calls::Params params_of(const DecodedValue& first) { return calls::Params(1, first); }

calls::Params table_params(const live_state::TableRows& table) {
    calls::Params params;
    params.emplace_back(value::Str{table.schema});
    params.emplace_back(value::Str{table.name});
    return params;
}

// The query's rows as plain values.
asio::awaitable<std::expected<std::vector<Row>, Error>> rows_of(pgcon::PgTransaction& tx, std::string_view sql,
                                                                calls::Params params) {
    auto rows = co_await calls::query(tx, std::string(sql), std::move(params));
    if (!rows) co_return std::unexpected(std::move(rows.error()));
    std::vector<Row> out;
    out.reserve(rows->size());
    for (const DecodedValue& row : *rows) out.push_back(catalogue_row(row));
    co_return out;
}

// Runs the query into `into`; false (with the error kept) when it failed.
struct Reader {
    pgcon::PgTransaction& tx;
    std::optional<Error> error{};

    asio::awaitable<bool> read(std::vector<Row>& into, std::string_view sql, calls::Params params) {
        auto rows = co_await rows_of(tx, sql, std::move(params));
        if (!rows) {
            error = std::move(rows.error());
            co_return false;
        }
        into = std::move(*rows);
        co_return true;
    }
};

}  // namespace

Row catalogue_row(const DecodedValue& v) {
    Row row;
    if (const auto* record = v.get_if<value::Composite>()) {
        row.is_record = true;
        row.fields.reserve(record->items.size());
        for (const DecodedValue& item : record->items) row.fields.push_back(field_of(item));
    } else {
        row.fields.push_back(field_of(v));
    }
    return row;
}

namespace {

asio::awaitable<std::expected<live_state::CatalogueRows, Error>> read_all(pgcon::PgTransaction& tx) {
    const DecodedValue schema_list = names_param(kSchemaListExclusions);
    const DecodedValue objects = names_param(kObjectExclusions);
    live_state::CatalogueRows out;
    Reader r{tx};
    const auto fail = [&r] { return std::unexpected(std::move(*r.error)); };

    if (!co_await r.read(out.schemas, kSchemasSql, params_of(schema_list))) co_return fail();
    if (!co_await r.read(out.enums, kEnumsSql, params_of(objects))) co_return fail();
    if (!co_await r.read(out.domains, kDomainsSql, params_of(objects))) co_return fail();
    if (!co_await r.read(out.composites, kCompositesSql, params_of(objects))) co_return fail();
    if (!co_await r.read(out.domain_checks, kDomainChecksSql, params_of(objects))) co_return fail();
    std::vector<Row> tables;
    if (!co_await r.read(tables, kTablesSql, params_of(objects))) co_return fail();
    for (const Row& row : tables) {
        // (schema, table, partitioning), all text; anything else names no table to read.
        if (!row.is_record || row.fields.size() != 3) continue;
        const auto* schema = std::get_if<std::string>(&row.fields[0]);
        const auto* name = std::get_if<std::string>(&row.fields[1]);
        const auto* partition_by = std::get_if<std::string>(&row.fields[2]);
        if (schema == nullptr || name == nullptr) continue;
        live_state::TableRows& table = out.tables.emplace_back();
        table.schema = *schema;
        table.name = *name;
        if (partition_by != nullptr) table.partition_by = *partition_by;
        if (!co_await r.read(table.columns, kColumnsSql, table_params(table))) co_return fail();
        if (!co_await r.read(table.foreign_keys, kForeignKeysSql, table_params(table))) co_return fail();
        if (!co_await r.read(table.indexes, kIndexesSql, table_params(table))) co_return fail();
        if (!co_await r.read(table.checks, kTableChecksSql, table_params(table))) co_return fail();
        if (!co_await r.read(table.primary_key, kPrimaryKeySql, table_params(table))) co_return fail();
    }
    if (!co_await r.read(out.sequences, kSequencesSql, params_of(objects))) co_return fail();
    if (!co_await r.read(out.views, kViewsSql, params_of(objects))) co_return fail();
    if (!co_await r.read(out.functions, kFunctionsSql, params_of(objects))) co_return fail();
    if (!co_await r.read(out.triggers, kTriggersSql, params_of(objects))) co_return fail();
    if (!co_await r.read(out.extensions, kExtensionsSql, calls::Params())) co_return fail();
    if (!co_await r.read(out.left_out, kLeftOutSql, params_of(objects))) co_return fail();
    co_return out;
}

}  // namespace

asio::awaitable<std::expected<live_state::CatalogueRows, Error>> read_catalogue(pgcon::PgPool pool) {
    // The catalogue prints a type, a default or an index without its schema
    // when the schema is on the search path, and the state compares them with
    // the export's names, which leave out public alone. A role or database
    // whose search path holds a module's schema would otherwise read as other
    // types every time, and every diff would convert those columns again. One
    // transaction also reads every table as of one moment, and keeps the settings local to it.
    auto tx = co_await calls::begin(pool);
    if (!tx) co_return std::unexpected(std::move(tx.error()));
    std::expected<live_state::CatalogueRows, Error> out;
    if (auto set = co_await calls::execute(*tx, std::string(kCatalogueSettingsSql), calls::Params()); !set) {
        out = std::unexpected(std::move(set.error()));
    } else {
        out = co_await read_all(*tx);
    }
    co_await calls::rollback(std::move(*tx));
    co_return out;
}

}  // namespace zorva::migrate
