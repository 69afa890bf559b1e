/*
 * Writes the SQL that registers a partitioned table with pg_partman and then sets its retention.
 * The UPDATE comes after the DO block because the configuration row it changes may only be created
 * there.
 */
#include "core/export/partman.hpp"

#include <string_view>

#include <fmt/format.h>

#include "common/sql_quote.hpp"

namespace zorva::export_ {
namespace {

std::string_view interval_text(schema::PartitionInterval interval) {
    switch (interval) {
        case schema::PartitionInterval::Daily: return "1 day";
        case schema::PartitionInterval::Weekly: return "1 week";
        case schema::PartitionInterval::Monthly: return "1 month";
        case schema::PartitionInterval::Yearly: return "1 year";
    }
    return "1 day";
}

}  // namespace

std::string partman_block(const schema::TypeDescriptor& type) {
    // The partition is dereferenced unchecked, so callers must pass only types that have one.
    const auto& p = *type.partition;
    // pg_partman takes the parent as one text value, so schema and table are joined inside a
    // single literal: table "event" of module "default" gives 'public.event'.
    const std::string parent =
        sql::sql_str(fmt::format("{}.{}", type.module == "default" ? std::string_view("public") : type.module, type.table));
    std::string block = " BEGIN\n";
    block += fmt::format("    IF NOT EXISTS (SELECT 1 FROM partman.part_config WHERE parent_table = {}) THEN\n", parent);
    block += fmt::format(
        "        PERFORM partman.create_parent(\n            p_parent_table := {},\n            p_control := {},\n"
        "            p_interval := '{}',\n            p_premake := {}\n        );\n",
        parent, sql::sql_str(p.pointer), interval_text(p.interval), p.premake);
    block += "    END IF;\nEND ";
    std::string out = fmt::format("DO {};\n", sql::dollar_quote(block));
    // Retention is written in both cases, so removing it from the schema resets a stored value to
    // NULL. With retention_keep_table = false, pg_partman drops expired partitions rather than
    // only detaching them.
    if (const auto retention = p.retention_interval()) {
        out += fmt::format(
            "UPDATE partman.part_config\n    SET retention = {}, retention_keep_table = false\n    WHERE parent_table = "
            "{};",
            sql::sql_str(*retention), parent);
    } else {
        out += fmt::format("UPDATE partman.part_config\n    SET retention = NULL\n    WHERE parent_table = {};", parent);
    }
    return out;
}

}  // namespace zorva::export_
