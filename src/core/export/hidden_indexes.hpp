#pragma once
// The hidden columns behind vector and PostgreSQL search indexes, and the indexes over them: the
// last four sections of the export. Every statement is guarded (IF NOT EXISTS). Search indexes
// served by an outside engine get neither column nor index.
#include <string>
#include <vector>

#include "core/schema/descriptors.hpp"

namespace zorva::export_ {

// Each appends its statements for the types that are not abstract, in schema order.
void emit_vector_columns(const std::vector<schema::TypeDescriptor>& types, std::string& script);
void emit_vector_indexes(const std::vector<schema::TypeDescriptor>& types, std::string& script);
void emit_search_columns(const std::vector<schema::TypeDescriptor>& types, std::string& script);
void emit_search_indexes(const std::vector<schema::TypeDescriptor>& types, std::string& script);

}  // namespace zorva::export_
