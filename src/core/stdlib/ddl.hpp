#pragma once
// The SQL script that prepares a database for the system: the internal schema `_zorva`
// with its bookkeeping tables, outbox queues, triggers and fixed functions, then one SQL
// function per body-defined helper of the standard library.
#include <string>

#include "core/stdlib/fn_descriptor.hpp"

namespace zorva::stdlib {

// The internal schema version that the script stamps into _zorva."Internal".
inline constexpr int kInternalSchemaVersion = 1;

// The whole script. It depends only on the catalogue, so every call returns the same
// text; every statement is guarded, so it can run again on a database that already holds
// the schema. Builds the registry on first use. Throws std::logic_error for a catalogue
// defect (a helper whose types have no PostgreSQL text), never returning part of a script.
std::string export_stdlib();

// The CREATE OR REPLACE FUNCTION statement of one body-defined helper, ending with a line
// break. Throws std::logic_error for a descriptor that is not carried out by a helper and
// for types without PostgreSQL text.
std::string helper_function_ddl(const FnDescriptor& d);

}  // namespace zorva::stdlib
