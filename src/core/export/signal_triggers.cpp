/*
 * Turns each concrete type's signals into one plpgsql function and an AFTER row trigger that
 * stores the row's change as JSON. The signals' event masks are merged first, then the merged
 * events and the finished body feed the hash in the name shared by function, trigger and returned
 * record.
 */
#include "core/export/signal_triggers.hpp"

#include <fmt/format.h>

#include "common/sql_quote.hpp"
#include "core/export/hidden_change.hpp"
#include "core/export/names.hpp"

namespace zorva::export_ {

std::vector<DeletionTriggerInfo> signal_trigger_infos(const schema::SchemaDescriptor& schema) {
    std::vector<DeletionTriggerInfo> out;
    for (const auto& t : schema.types) {
        if (t.abstract_ || t.junction || t.signals.empty()) continue;
        std::uint8_t on = 0;
        for (const auto& s : t.signals) on |= s.on;
        if (!has_event(on)) continue;
        const std::string events = event_words(on);

        // The hidden index columns change without the row changing.
        const std::string unchanged = visible_columns_unchanged(t);
        std::string guard;
        // One function serves all merged events, so the guard tests TG_OP to let inserts and
        // deletes through.
        if ((on & schema::kOnUpdate) != 0 && !unchanged.empty()) {
            guard = fmt::format("    IF TG_OP = 'UPDATE' AND {} THEN\n        RETURN NULL;\n    END IF;\n", unchanged);
        }
        // An insert stores a null old_row, a delete a null new_row, an update both.
        const std::string body = fmt::format(
            "{}    INSERT INTO _zorva.\"SignalOutbox\" (type_name, operation, old_row, new_row)\n    VALUES (\n        {},\n"
            "        TG_OP,\n        CASE WHEN TG_OP IN ('UPDATE', 'DELETE') THEN to_jsonb(OLD) ELSE NULL END,\n"
            "        CASE WHEN TG_OP IN ('INSERT', 'UPDATE') THEN to_jsonb(NEW) ELSE NULL END\n    );",
            guard, sql::sql_str(schema::qualified_name(t)));
        // A changed guard or event set yields a new name, which a comparison by name notices;
        // reordering signals does not.
        const std::string name = fmt::format("{}_signal_{}", t.table, short_hash({t.table, "signal", events, body}, 8));
        const std::string function = sql::qn(t.module, name);
        // The function precedes the trigger that refers to it. In an AFTER row trigger, RETURN
        // NULL cancels nothing.
        std::string ddl = fmt::format(
            "CREATE OR REPLACE FUNCTION {0}()\nRETURNS trigger LANGUAGE plpgsql AS {1};\n\n"
            "CREATE OR REPLACE TRIGGER {2}\nAFTER {3} ON {4}\nFOR EACH ROW EXECUTE FUNCTION {0}();\n\n",
            function, sql::dollar_quote(fmt::format("\nBEGIN\n{}\n    RETURN NULL;\nEND;\n", body)), sql::qi(name), events, sql::qn(t.module, t.table));
        out.push_back({t.module, t.table, name, std::move(ddl)});
    }
    return out;
}

}  // namespace zorva::export_
