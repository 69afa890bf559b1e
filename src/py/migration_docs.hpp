#pragma once
// Names, text signatures and docstrings of the Python surface of migration
// files, kept in one place so that the registration and the docstrings cannot drift apart.
// Each function docstring starts with its text signature and "--" so that
// CPython derives __text_signature__ from it.
//
// Each Python function is one core call (migration_file.hpp, chain.hpp):
//   parse_migration(content, filename)     parse(); runs without the GIL
//   validate_migration_chain(migrations)   validate_chain() on copies of the
//                                          files; returns the chain's IDs
//   compute_migration_id(body, onto, squashed=None)        compute_id()
//   compute_migration_short_id(body, onto, squashed=None)  compute_short_id()
//   render_migration_file(onto, body, squashed=None)       render_file()
//   blank_migration_body()                 kBlankBody
// A MigrationError becomes ValueError(error.display()). Text arguments are
// str only; `squashed` is None or a sequence of str (a str itself is refused).
// The attributes short_id and is_first are MigrationFile::short_id() and
// MigrationFile::is_first(); squashed is a new list on every access.

namespace zorva::migration::py {

// The class is registered with a dotted name: a bare name makes CPython warn
// that the type has no __module__ (a DeprecationWarning), which turns into an
// import failure under `python -W error`. The Python-visible class name stays
// "MigrationFile".
inline constexpr const char* kMigrationFileTypeName = "zorva._core.MigrationFile";
inline constexpr const char* kMigrationFileName = "MigrationFile";
inline constexpr const char* kMigrationFileDoc = "Parsed migration file exposed to Python.";

inline constexpr const char* kParseMigrationName = "parse_migration";
inline constexpr const char* kParseMigrationDoc =
    "parse_migration(content, filename)\n--\n\n"
    "Parse a migration file's content. `filename` is for error messages only.";

inline constexpr const char* kValidateMigrationChainName = "validate_migration_chain";
inline constexpr const char* kValidateMigrationChainDoc =
    "validate_migration_chain(migrations)\n--\n\n"
    "Validate a list of migration files form a single unbroken chain.\n"
    "Returns them in chain order (oldest first).";

inline constexpr const char* kComputeMigrationIdName = "compute_migration_id";
inline constexpr const char* kComputeMigrationIdDoc =
    "compute_migration_id(body, onto, squashed=None)\n--\n\n"
    "Compute a migration's full ID from its body and its position in the chain.";

inline constexpr const char* kComputeMigrationShortIdName = "compute_migration_short_id";
inline constexpr const char* kComputeMigrationShortIdDoc =
    "compute_migration_short_id(body, onto, squashed=None)\n--\n\n"
    "Compute a migration's short ID (filename component) from its body and its\n"
    "position in the chain.";

inline constexpr const char* kRenderMigrationFileName = "render_migration_file";
inline constexpr const char* kRenderMigrationFileDoc =
    "render_migration_file(onto, body, squashed=None)\n--\n\n"
    "Render a complete migration file string (header + body).";

inline constexpr const char* kBlankMigrationBodyName = "blank_migration_body";
inline constexpr const char* kBlankMigrationBodyDoc =
    "blank_migration_body()\n--\n\n"
    "Return the stub body for a blank migration.";

// The read-only attributes of MigrationFile, in this order.
inline constexpr const char* kMigrationFileAttributes[] = {
    "id", "onto", "body", "filename", "squashed", "short_id", "is_first",
};

// The order in which the module adds the class and the functions.
inline constexpr const char* kRegistrationOrder[] = {
    kMigrationFileName,          kParseMigrationName,        kValidateMigrationChainName,
    kComputeMigrationIdName,     kComputeMigrationShortIdName, kRenderMigrationFileName,
    kBlankMigrationBodyName,
};

}  // namespace zorva::migration::py
