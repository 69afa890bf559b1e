#pragma once
// The records of the generated triggers that the schema diff compares by name with a database's.
#include <string>

namespace zorva::export_ {

// One trigger with its function: deletion policies, user triggers, rewrites and signals.
struct DeletionTriggerInfo {
    std::string module;  // of the table the trigger sits on
    std::string table;   // that table, unquoted: an owner table, a junction or an implementor's table
    std::string name;    // the trigger's and its function's name, unquoted
    std::string ddl;     // CREATE OR REPLACE FUNCTION, then the trigger; ends in "\n\n"
    friend bool operator==(const DeletionTriggerInfo&, const DeletionTriggerInfo&) = default;
};

// One cross-table uniqueness check of a polymorphic type, on one implementor's table.
struct ExclTriggerInfo {
    std::string module;    // of the polymorphic type; the function lives in its schema
    std::string function;  // "_excl_{table}_{pointers}", unquoted
    std::string function_ddl;
    std::string table_module;
    std::string table;  // the implementor's table or its junction, unquoted
    std::string insert_trigger;
    std::string insert_ddl;
    std::string update_trigger;
    std::string update_ddl;
    // A DO block that fails with unique_violation when the rows already stored break the check,
    // which the triggers only apply to rows written later: a migration adding the check to
    // tables that hold rows runs it. Not part of the export, whose tables start empty.
    std::string existing_rows_check;
    friend bool operator==(const ExclTriggerInfo&, const ExclTriggerInfo&) = default;
};

}  // namespace zorva::export_
