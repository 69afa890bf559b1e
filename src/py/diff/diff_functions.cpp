// The module functions of the schema diff: snapshots in and out, rename and fill proposals, the
// diffs themselves, and the index repairs and backfills that go with a migration.
#include <optional>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/diff/db_state_json.hpp"
#include "core/diff/deferred_index.hpp"
#include "core/diff/diff_engine.hpp"
#include "core/diff/diff_states.hpp"
#include "core/diff/extensions.hpp"
#include "core/diff/fill_detection.hpp"
#include "core/diff/implied_state.hpp"
#include "core/diff/index_amendments.hpp"
#include "core/diff/migration_diff.hpp"
#include "core/diff/rename_detection.hpp"
#include "core/diff/schema_changed.hpp"
#include "py/bind/bind.hpp"
#include "py/diff/arguments.hpp"
#include "py/diff/deferred_index.hpp"
#include "py/diff/guidance.hpp"
#include "py/diff/migration_step.hpp"
#include "py/frame/registry.hpp"
#include "py/steps.hpp"

namespace zorva::py {
namespace {

namespace args = diff_args;

// The core's diff failure, its text unchanged.
template <class T>
T diff_result(std::expected<T, std::string>&& result) {
    // A failure leaves here as a ValueError, so the move below only meets a result that holds a
    // value.
    if (!result) raise(PyExc_ValueError, result.error());
    return std::move(*result);
}

// The signature names the parameters. The bind call must be given one converter for each, in the
// same order, and the structured binding unpacks them in that order too.
const Signature kDiffSchema{"diff_schema(target, current)"};
std::vector<std::string> diff_schema(PyObject*, const CallArgs& call) {
    auto [target, current] = kDiffSchema.bind(call, args::schema, args::db_state);
    // The arguments keep both objects alive while the lock is released.
    const auto& schema = target->schema;
    // Both references are taken while the lock is still held, so the lambda reads plain core data
    // and handles no Python object.
    const diff::DbState& state = *current;
    // The diff's result comes back before diff_result looks at it, so a ValueError is raised with
    // the interpreter lock held again, as Python's error functions need.
    return diff_result(without_gil([&] { return diff::diff_schema(schema, state); }));
}

const Signature kDiffStates{"diff_states(before, after)"};
Ref diff_states(PyObject*, const CallArgs& call) {
    auto [before, after] = kDiffStates.bind(call, args::db_state, args::db_state);
    const diff::DbState& from = *before;
    const diff::DbState& to = *after;
    // Only the diff itself runs without the lock. Building the list and its tuples makes Python
    // objects, so operations must stay outside the lambda.
    return args::operations(without_gil([&] { return diff::diff_states(from, to); }));
}

const Signature kDetectTypeRenames{"detect_type_renames(target, current, guidance)"};
Ref detect_type_renames(PyObject*, const CallArgs& call) {
    auto [target, current, guidance] =
        kDetectTypeRenames.bind(call, args::schema, args::db_state, instance<GuidanceClass>);
    // Declared outside the block so that the candidates outlive the lock; the Python tuples are
    // then built without holding it.
    std::vector<diff::TypeRenameCandidate> found;
    {
        // Detection reads the ban sets, which another thread may be growing through
        // ban_type_rename. On builds with an interpreter lock this object does nothing and that
        // lock is the protection, so wrapping the call in without_gil would let a ban change a set
        // while it is being read.
        GuidanceLock lock(guidance.ref().get());
        found = diff::detect_type_renames(target->schema, *current, *guidance);
    }
    // The first four items stand in the order ban_type_rename takes its arguments, so a caller can
    // pass them straight on to reject a candidate. Keep the two orders in step.
    return list_of(found, [](const diff::TypeRenameCandidate& c) {
        return args::tuple(to_python(c.old_module), to_python(c.old_table), to_python(c.new_module),
                           to_python(c.new_table), to_python(c.new_type_name), to_python(c.confidence));
    });
}

const Signature kDetectColRenames{"detect_col_renames(target, current, guidance)"};
Ref detect_col_renames(PyObject*, const CallArgs& call) {
    auto [target, current, guidance] =
        kDetectColRenames.bind(call, args::schema, args::db_state, instance<GuidanceClass>);
    std::vector<diff::ColRenameCandidate> found;
    {
        // The same rule as in detect_type_renames: the ban sets must not change during detection,
        // so the interpreter lock is kept as well.
        GuidanceLock lock(guidance.ref().get());
        found = diff::detect_col_renames(target->schema, *current, *guidance);
    }
    // Here too the first four items match the arguments of ban_col_rename; pg_type comes last, as
    // extra information.
    return list_of(found, [](const diff::ColRenameCandidate& c) {
        return args::tuple(to_python(c.module), to_python(c.table), to_python(c.old_col), to_python(c.new_col),
                           to_python(c.pg_type));
    });
}

const Signature kDetectFillRequired{"detect_fill_required(target, current, type_renames=None, col_renames=None)"};
Ref detect_fill_required(PyObject*, const CallArgs& call) {
    auto [target, current, type_renames, col_renames] = kDetectFillRequired.bind(
        call, args::schema, args::db_state, opt(args::type_renames), opt(args::col_renames));
    // A rename list that is left out counts as no confirmed renames: value_or hands the core an
    // empty vector in its place.
    const auto fills = diff::detect_fill_required(target->schema, *current, type_renames.value_or(std::vector<diff::TypeRename>{}),
                                                  col_renames.value_or(std::vector<diff::ColRename>{}));
    // Callers unpack the seven items by position, so a new item or another order changes the
    // Python interface and must be matched in the docstring.
    return list_of(fills, [](const diff::FillRequired& f) {
        return args::tuple(to_python(f.module), to_python(f.table), to_python(f.column), to_python(f.pg_type),
                           to_python(f.type_name), to_python(f.is_new_column), to_python(f.default_sql));
    });
}

const Signature kOpsWithRenames{
    "diff_schema_ops_with_renames_and_fills(target, current, type_renames, col_renames, fills)"};
Ref diff_schema_ops_with_renames_and_fills(PyObject*, const CallArgs& call) {
    // Unlike in detect_fill_required, the three lists are not optional: a caller with no renames
    // or fills passes empty sequences.
    auto [target, current, type_renames, col_renames, fills] = kOpsWithRenames.bind(
        call, args::schema, args::db_state, args::type_renames, args::col_renames, args::fills);
    // The result is unwrapped before the conversion, so a failed diff raises before a Python list
    // is made.
    return args::operations(diff_result(
        diff::diff_schema_ops_with_renames_and_fills(target->schema, *current, type_renames, col_renames, fills)));
}

const Signature kStepsWithRenames{
    "diff_schema_steps_with_renames_and_fills(target, current, type_renames, col_renames, fills)"};
Ref diff_schema_steps_with_renames_and_fills(PyObject*, const CallArgs& call) {
    auto [target, current, type_renames, col_renames, fills] = kStepsWithRenames.bind(
        call, args::schema, args::db_state, args::type_renames, args::col_renames, args::fills);
    // The steps stay in a C++ vector until the diff is known to have succeeded; they are wrapped
    // one by one below.
    auto steps = diff_result(
        diff::diff_schema_steps_with_renames_and_fills(target->schema, *current, type_renames, col_renames, fills));
    // Starts empty and grows by appending, so the list is valid at each moment. One made at full
    // length would hold null slots if wrapping a step threw halfway.
    Ref list = Ref::checked(PyList_New(0));
    // Moves each step out of the vector into its Python object. PyList_Append takes a reference of
    // its own, so the temporary Ref can let go of its one at the end of the statement.
    for (auto& step : steps) check(PyList_Append(list.get(), MigrationStepType::wrap(std::move(step)).get()));
    return list;
}

const Signature kSchemaToStateJson{"schema_to_db_state_json(schema)"};
std::string schema_to_db_state_json(PyObject*, const CallArgs& call) {
    auto [schema] = kSchemaToStateJson.bind(call, args::schema);
    const auto& record = schema->schema;
    // Derives the snapshot from the schema and writes it as JSON in one stretch without the lock.
    // Both parts work on core data, and only the finished string leaves the lambda.
    return without_gil([&] { return diff::db_state_to_json(diff::schema_to_db_state(record)); });
}

const Signature kMissingExtensions{"missing_extension_ddl(target, current)"};
std::vector<std::string> missing_extension_ddl(PyObject*, const CallArgs& call) {
    auto [target, current] = kMissingExtensions.bind(call, args::schema, args::db_state);
    // Yields the statements as plain strings, with no transactional flag beside them as the
    // operation lists have.
    return diff::missing_extension_ddl(target->schema, *current);
}

const Signature kStateFromJson{"db_state_from_json(json)"};
Ref db_state_from_json(PyObject*, const CallArgs& call) {
    auto [json] = kStateFromJson.bind(call, text);
    // Parsing needs no Python object, so a large snapshot does not hold up other threads. The
    // error, if there is one, is kept in state until the lock is back.
    auto state = without_gil([&] { return diff::db_state_from_json(json); });
    // Text that cannot be read as a snapshot becomes a ValueError with the reader's message; past
    // this line state holds a value.
    if (!state) raise(PyExc_ValueError, state.error());
    return wrap_db_state(std::move(*state));
}

// previous has no default, so a caller without an earlier schema must pass None outright.
const Signature kContentChanged{"schema_content_changed(target, previous)"};
bool schema_content_changed(PyObject*, const CallArgs& call) {
    auto [target, previous] = kContentChanged.bind(call, args::schema, args::maybe_schema);
    // None becomes a null pointer. Otherwise the pointer looks into the object that previous
    // holds, so it must not be kept beyond this call.
    return diff::schema_content_changed(target->schema, args::schema_or_null(previous));
}

const Signature kIndexAmendments{"index_amendment_ops(target, previous, for_migration)"};
Ref index_amendment_ops(PyObject*, const CallArgs& call) {
    auto [target, previous, for_migration] =
        kIndexAmendments.bind(call, args::schema, args::maybe_schema, boolean);
    // The same null pointer for a missing previous schema applies here; for_migration is passed on
    // unchanged and decides how index builds are written.
    return args::operations(
        indexes::index_amendment_ops(target->schema, args::schema_or_null(previous), for_migration));
}

// Takes the vector by value so that each record can be moved into its Python object. An empty
// vector gives an empty list, not None.
Ref deferred_list(std::vector<indexes::DeferredIndex> found) {
    Ref list = Ref::checked(PyList_New(0));
    for (auto& d : found) check(PyList_Append(list.get(), DeferredIndexType::wrap(std::move(d)).get()));
    return list;
}

const Signature kChangedBackfills{"changed_index_backfills(target, previous)"};
Ref changed_index_backfills(PyObject*, const CallArgs& call) {
    auto [target, previous] = kChangedBackfills.bind(call, args::schema, args::maybe_schema);
    return deferred_list(indexes::changed_deferred_indexes(target->schema, args::schema_or_null(previous)));
}

const Signature kDeferredBackfills{"deferred_index_backfills(schema)"};
Ref deferred_index_backfills(PyObject*, const CallArgs& call) {
    auto [schema] = kDeferredBackfills.bind(call, args::schema);
    // Compares with no earlier schema, so an index is listed whether or not it has changed;
    // changed_index_backfills gives the narrower list.
    return deferred_list(indexes::deferred_indexes(schema->schema));
}

}  // namespace

int register_diff_functions(PyObject* module) {
    return guard_status([&] {
        // Static, because CPython function objects keep pointers to their method definitions,
        // which must therefore outlive this call.
        static const Callable fns[] = {
            function<&diff_schema>(kDiffSchema,
                                   "The DDL statements that bring a database in the state `current` to the schema\n"
                                   "`target`, inputs at their defaults."),
            function<&diff_states>(kDiffStates,
                                   "The net DDL from one snapshot to another, as (sql, non_transactional) pairs."),
            function<&detect_type_renames>(
                kDetectTypeRenames,
                "Proposed table renames: (old_module, old_table, new_module, new_table, new_type_name,\n"
                "confidence), best first, leaving out those `guidance` bans."),
            function<&detect_col_renames>(
                kDetectColRenames,
                "Proposed column renames: (module, table, old_col, new_col, pg_type), leaving out those\n"
                "`guidance` bans."),
        };
        for (const auto& fn : fns) add_function(module, fn);
    });
}

// Adds the rest of the diff functions in a step of its own: the module has the full set only after
// register_diff_functions and this one have both succeeded.
int register_diff_fill_functions(PyObject* module) {
    return guard_status([&] {
        static const Callable fns[] = {
            function<&detect_fill_required>(
                kDetectFillRequired,
                "The columns that become required on a table that has rows: (module, table, column,\n"
                "pg_type, type_name, is_new_column, default_sql). Pass the confirmed renames, as for\n"
                "the final diff, so that a renamed table's new required columns are found."),
            function<&diff_schema_ops_with_renames_and_fills>(
                kOpsWithRenames,
                "The migration's operations: the confirmed renames, the diff's DDL, then each fill's\n"
                "UPDATE and SET NOT NULL, as (sql, non_transactional) pairs."),
            function<&diff_schema_steps_with_renames_and_fills>(
                kStepsWithRenames,
                "The migration's steps, with the confirmed renames taken as done and the fills joined\n"
                "to the steps of their tables."),
            function<&schema_to_db_state_json>(kSchemaToStateJson,
                                               "The snapshot the schema's DDL would leave, as JSON text."),
            function<&missing_extension_ddl>(
                kMissingExtensions, "CREATE EXTENSION statements for the extensions `target` needs and `current` lacks."),
            function<&db_state_from_json>(kStateFromJson, "Read a snapshot stored as JSON text."),
            function<&schema_content_changed>(
                kContentChanged, "Whether `target` differs in any way from `previous` (None: the empty schema)."),
            function<&index_amendment_ops>(
                kIndexAmendments,
                "DDL that repairs changed or removed search, vector and plain indexes since `previous`,\n"
                "as (sql, non_transactional) pairs; with `for_migration` builds run CONCURRENTLY."),
            function<&changed_index_backfills>(
                kChangedBackfills, "The deferred indexes of `target` that are new or changed since `previous`."),
            function<&deferred_index_backfills>(kDeferredBackfills, "Every deferred index of `schema`."),
        };
        // Functions are added in table order, and a throw ends the loop, so the entries after a
        // failed one are not added.
        for (const auto& fn : fns) add_function(module, fn);
    });
}

}  // namespace zorva::py
