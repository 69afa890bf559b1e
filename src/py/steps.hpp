#pragma once
// The registration steps of zorva._core, in the order the module's execution
// step runs them (the table is in module.cpp). Each adds its names with the
// functions of py/frame/registry.hpp and returns 0, or -1 with its exception
// set; the first failure fails the import with that exception. Each step is
// defined in the file of the bindings it adds.
#include "py/bind/ref.hpp"

namespace zorva::py {

// 1. __version__
int register_version(PyObject* module);
// 2. ZorvaCacheError, ZorvaPgconError
int register_exception_classes(PyObject* module);
// 3. OnDeletePolicy ... SchemaDescriptor (the 26 schema classes, in their order)
int register_schema_classes(PyObject* module);
//    then CompiledQuery
int register_compiled_query(PyObject* module);
// 4. compile, compile_script
int register_compile_functions(PyObject* module);
//    record_query_compile_result
int register_record_query_compile_result(PyObject* module);
//    export_schema
int register_export_schema(PyObject* module);
//    validate_schema_types
int register_validate_schema_types(PyObject* module);
//    export_stdlib, stdlib_registry
int register_stdlib(PyObject* module);
// 5. MigrationFile, parse_migration, validate_migration_chain, compute_migration_id,
//    compute_migration_short_id, render_migration_file, blank_migration_body
int register_migration_files(PyObject* module);
// 6. DbState, Guidance, MigrationStep, DeferredIndex
int register_diff_classes(PyObject* module);
// 7. diff_schema, diff_states, detect_type_renames, detect_col_renames
int register_diff_functions(PyObject* module);
//    compile_fill_expr
int register_compile_fill_expr(PyObject* module);
//    detect_fill_required, diff_schema_ops_with_renames_and_fills,
//    diff_schema_steps_with_renames_and_fills, schema_to_db_state_json,
//    missing_extension_ddl, db_state_from_json, schema_content_changed,
//    index_amendment_ops, changed_index_backfills, deferred_index_backfills
int register_diff_fill_functions(PyObject* module);
//    clear_query_cache
int register_clear_query_cache(PyObject* module);
// 8. cache_init, cache_get, cache_put, cache_invalidate, cache_key, cache_stat, cache_clear
int register_cache(PyObject* module);
// 9. RowSet
int register_row_set(PyObject* module);
// 10. HydrationRegistry, hydrate, rows_to_json
int register_hydrate(PyObject* module);
// 11. The asynchronous runtime's configuration (adds no names, cannot fail).
int install_runtime_configuration_step(PyObject* module);
// 12. pgcon_connect, PgconPool, PgconTransaction, pgcon_listen, PgconListener
int register_pgcon(PyObject* module);
// 13. migration_ensure_internal_schema, migration_check_internal_schema,
//     migration_read_tracking, migration_applied_tip, migration_record_applied,
//     migration_apply_one, migration_advisory_lock, migration_try_advisory_lock,
//     migration_write_schema_snapshot, migration_read_schema_snapshot, MigrationLock
int register_migrate(PyObject* module);
// 14. introspect_db_state
int register_introspect(PyObject* module);
// 15. embed_text
int register_providers(PyObject* module);
// 16. run_cache_invalidation_worker, run_cache_invalidation_worker_shared
int register_workers(PyObject* module);

}  // namespace zorva::py
