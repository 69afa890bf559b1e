#pragma once
// The Python class MigrationFile (registered by migration_files.cpp), for the bindings
// that take one as an argument: py::value_of<MigrationFileClass> copies its parsed file.
#include "core/migration/migration_file.hpp"
#include "py/bind/class.hpp"
#include "py/migration_docs.hpp"

namespace zorva::py {

struct MigrationFileClass {
    using Value = migration::MigrationFile;
    static constexpr const char* name = migration::py::kMigrationFileName;
};
using MigrationFileType = Class<MigrationFileClass>;

}  // namespace zorva::py
