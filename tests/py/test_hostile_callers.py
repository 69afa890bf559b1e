"""The module under callers that pass impossible sizes, and under daemon threads
still calling into it while the interpreter exits."""

import os
import subprocess
import sys
import textwrap

import pytest

import zorva._core as core


class _Endless:
    """A sequence whose length no list can have."""

    def __len__(self):
        return sys.maxsize

    def __getitem__(self, index):
        if index < 2:
            return "x"
        raise IndexError(index)


def _schema():
    prop = core.PropertyDescriptor
    user = core.TypeDescriptor(
        "User", "default", "User", [prop("id", "uuid", False, is_pk=True), prop("name", "text", False)], [], [], []
    )
    return core.SchemaDescriptor(types=[user])


def _empty_state():
    return core.db_state_from_json(core.schema_to_db_state_json(core.SchemaDescriptor()))


# Each call converts one argument of impossible length: the sizes are those of
# sys.maxsize items and of range(10**18).
HUGE_SEQUENCE_CALLS = {
    "cache_key params": lambda huge: core.cache_key("select 1", huge),
    "cache_key a parameter value": lambda huge: core.cache_key("select $1", [huge]),
    "cache_invalidate tags": lambda huge: core.cache_invalidate(huge),
    "cache_put tags": lambda huge: core.cache_put("k", huge, []),
    "migration_applied_tip tracking": lambda huge: core.migration_applied_tip(huge),
    "render_migration_file squashed": lambda huge: core.render_migration_file("initial", "", huge),
    "SchemaDescriptor types": lambda huge: core.SchemaDescriptor(types=huge),
    "IndexDescriptor pointers": lambda huge: core.IndexDescriptor(huge),
    "detect_fill_required type_renames": lambda huge: core.detect_fill_required(_schema(), _empty_state(), huge),
    "diff_schema_ops_with_renames_and_fills fills": lambda huge: core.diff_schema_ops_with_renames_and_fills(
        _schema(), _empty_state(), [], [], huge
    ),
}


@pytest.mark.parametrize("call", HUGE_SEQUENCE_CALLS.values(), ids=HUGE_SEQUENCE_CALLS.keys())
@pytest.mark.parametrize("huge", [_Endless(), range(10**18)], ids=["len-maxsize", "range-10**18"])
def test_a_sequence_of_impossible_length_is_a_memory_error(call, huge):
    # As list(huge) is: a SystemError named the C++ container's reserve.
    with pytest.raises(MemoryError):
        call(huge)


@pytest.mark.asyncio
@pytest.mark.parametrize("method", ["query", "execute", "query_named"])
async def test_params_of_impossible_length_are_a_memory_error(server_dsn, method):
    pool = await core.pgcon_connect(server_dsn, 1)
    with pytest.raises(MemoryError):
        getattr(pool, method)("select 1", range(10**18))
    assert await pool.query("select 1", []) == [1]


_DAEMONS_AT_EXIT = """
import asyncio, os, sys, threading, time
import zorva._core as core

prop = core.PropertyDescriptor
schema = core.SchemaDescriptor(types=[core.TypeDescriptor(
    "User", "default", "User", [prop("id", "uuid", False, is_pk=True), prop("name", "text", False)], [], [], [])])

def compiles():
    # compile lets go of the interpreter lock and takes it back on every call
    while True:
        core.compile("select User { name }", schema)

def fails_to_compile():
    # the error is built by Python code of zorva.exceptions
    while True:
        try:
            core.compile("select Nope", schema)
        except Exception:
            pass

def queries(pool):
    async def spin():
        while True:
            await pool.query("select 1", [])
    asyncio.run(spin())

workers = [compiles, compiles, fails_to_compile, fails_to_compile]
dsn = os.environ.get("ZORVA_TEST_DSN")
if dsn:
    async def connect():
        return await core.pgcon_connect(dsn, 2)
    pool = asyncio.run(connect())
    workers += [lambda: queries(pool)] * 3
for work in workers:
    threading.Thread(target=work, daemon=True).start()
time.sleep(0.3)
sys.exit(0)
"""


@pytest.mark.parametrize("run", range(3))
def test_daemon_threads_calling_in_while_the_interpreter_exits(run):
    # The interpreter ends such a thread when it takes the lock back: the
    # process aborted ("terminate called recursively", "FATAL: exception not
    # rethrown", or in development mode a Python allocation without the lock).
    proc = subprocess.run(
        [sys.executable, "-X", "dev", "-c", textwrap.dedent(_DAEMONS_AT_EXIT)],
        capture_output=True,
        text=True,
        timeout=120,
        env=dict(os.environ),
    )
    assert proc.returncode == 0, proc.stderr[-2000:]
    assert "Fatal Python error" not in proc.stderr


_FINALISER_AT_EXIT = """
import sys
import zorva._core as core

prop = core.PropertyDescriptor
schema = core.SchemaDescriptor(types=[core.TypeDescriptor(
    "User", "default", "User", [prop("id", "uuid", False, is_pk=True), prop("name", "text", False)], [], [], [])])

class Late:
    def __del__(self):
        core.compile("select User { name }", schema)
        print("compiled", flush=True)

sys.modules["_late_finaliser"] = Late()  # dropped while the interpreter finalises
cycle = [Late()]
cycle.append(cycle)
"""


def test_the_finalising_thread_still_calls_in():
    # Only other threads wait for the process's end: the thread that
    # finalises runs finalisers, which may compile.
    proc = subprocess.run(
        [sys.executable, "-X", "dev", "-c", textwrap.dedent(_FINALISER_AT_EXIT)],
        capture_output=True,
        text=True,
        timeout=60,
        env=dict(os.environ),
    )
    assert proc.returncode == 0, proc.stderr[-2000:]
    assert proc.stdout.count("compiled") == 2
