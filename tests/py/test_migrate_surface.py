"""The Python surface of migrations and introspection: names in their order, signatures,
docstrings, classes that cannot be made from Python, argument checks, the applied tip
without a database, and introspection's result."""

import inspect

import pytest

import zorva._core as core
from zorva._core import (
    DbState,
    MigrationLock,
    introspect_db_state,
    migration_applied_tip,
    pgcon_connect,
)

MIGRATION_NAMES = [
    "migration_ensure_internal_schema",
    "migration_check_internal_schema",
    "migration_read_tracking",
    "migration_applied_tip",
    "migration_record_applied",
    "migration_apply_one",
    "migration_advisory_lock",
    "migration_try_advisory_lock",
    "migration_write_schema_snapshot",
    "migration_read_schema_snapshot",
    "MigrationLock",
    "introspect_db_state",
]

SIGNATURES = {
    "migration_ensure_internal_schema": "(pool)",
    "migration_check_internal_schema": "(pool)",
    "migration_read_tracking": "(pool)",
    "migration_applied_tip": "(tracking)",
    "migration_record_applied": "(pool, id, onto, filename)",
    "migration_apply_one": "(pool, m, dev_mode)",
    "migration_advisory_lock": "(pool)",
    "migration_try_advisory_lock": "(pool)",
    "migration_write_schema_snapshot": "(pool, snapshot_json)",
    "migration_read_schema_snapshot": "(pool)",
    "introspect_db_state": "(pool)",
}


def test_names_come_in_their_order():
    names = core.__all__
    assert [n for n in names if n in MIGRATION_NAMES] == MIGRATION_NAMES
    first = names.index(MIGRATION_NAMES[0])
    assert names[first : first + len(MIGRATION_NAMES)] == MIGRATION_NAMES
    assert names.index("PgconPool") < first
    # DbState heads the diff classes, right after the migration-file functions.
    assert names.index("DbState") == names.index("blank_migration_body") + 1


@pytest.mark.parametrize(("name", "signature"), sorted(SIGNATURES.items()))
def test_signatures(name, signature):
    function = getattr(core, name)
    assert function.__text_signature__ == signature
    assert str(inspect.signature(function)) == signature


def test_docstrings():
    assert introspect_db_state.__doc__ == "Query pg_catalog and return a `DbState` describing the live database."
    assert DbState.__doc__ == (
        "Mutable snapshot of live PostgreSQL structure, built from pg_catalog queries.\n"
        "Pass to `diff_schema()` to compute the DDL needed to reach the target schema."
    )
    assert MigrationLock.unlock.__text_signature__ == "($self)"
    assert "a second call fails cleanly" in MigrationLock.__doc__


def test_classes_cannot_be_made_from_python():
    for cls in (DbState, MigrationLock):
        assert cls.__module__ == "zorva._core"
        with pytest.raises(TypeError):
            cls()
    assert [n for n in dir(DbState) if not n.startswith("__")] == []


@pytest.mark.asyncio
async def test_wrong_arguments_are_refused_by_the_call(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    m = core.parse_migration(core.render_migration_file("initial", "SELECT 1;\n"), "0001.sql")
    cases = [
        (lambda: core.migration_apply_one(pool, m, 1), "dev_mode"),
        (lambda: core.migration_apply_one(pool, "m", True), "m"),
        (lambda: core.migration_apply_one(1, m, True), "pool"),
        (lambda: core.migration_record_applied(pool, "id", None, "f.sql"), "onto"),
        (lambda: core.migration_write_schema_snapshot(pool, b"{}"), "snapshot_json"),
        (lambda: core.migration_read_tracking(None), "pool"),
        (lambda: migration_applied_tip("m2a"), "tracking"),
        (lambda: migration_applied_tip([("m2a", "initial", None, None, 1)]), "tracking"),
        (lambda: migration_applied_tip([("m2a", "initial", None, True)]), "tracking"),
        (lambda: introspect_db_state(1), "pool"),
    ]
    for call, parameter in cases:
        with pytest.raises(TypeError) as refused:
            call()
        assert refused.value.__notes__ == [f"while processing '{parameter}'"]
    # Keywords are accepted too.
    await core.migration_ensure_internal_schema(pool=pool)
    await core.migration_apply_one(pool=pool, m=m, dev_mode=True)


def test_applied_tip_runs_no_query():
    chain = [("m2c", "m2b", None, None, True), ("m2a", "initial", "{}", None, True), ("m2b", "m2a", None, "{}", True)]
    assert migration_applied_tip(chain) == "m2c"
    assert migration_applied_tip([]) is None
    assert migration_applied_tip([("m2a", "initial", None, None, False)]) is None
    fork = [("m2a", "initial", None, None, True), ("m2z", "m2a", None, None, True), ("m2b", "m2a", None, None, True)]
    assert migration_applied_tip(fork) == "m2b"
    assert migration_applied_tip([("x", "y", None, None, True), ("y", "x", None, None, True)]) is None


@pytest.mark.asyncio
async def test_introspection_returns_a_db_state(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    state = await introspect_db_state(pool)
    assert type(state) is DbState
