"""Shared fixtures: a fresh database per test on the scratch PostgreSQL server."""

import os
import sys
import uuid
from pathlib import Path
from urllib.parse import urlsplit, urlunsplit

import pytest

# Test-only extension modules are built beside the C++ tests, never installed.
_native = os.environ.get("ZORVA_PYTEST_NATIVE")
if _native and Path(_native).is_dir():
    sys.path.insert(0, _native)


def _server_dsn():
    return os.environ.get("ZORVA_TEST_DSN", "")


def _with_database(dsn, name):
    parts = urlsplit(dsn)
    return urlunsplit(parts._replace(path="/" + name))


@pytest.fixture
def server_dsn():
    dsn = _server_dsn()
    if not dsn:
        if os.environ.get("CI") == "true":
            pytest.fail("ZORVA_TEST_DSN is not set, but CI=true requires the database tests")
        pytest.skip("ZORVA_TEST_DSN is not set: start a server with scripts/pg start")
    return dsn


@pytest.fixture
def pg_dsn(server_dsn):
    """DSN of a fresh database (TEMPLATE template0), dropped after the test."""
    import psycopg

    name = "zt_" + uuid.uuid4().hex[:16]
    with psycopg.connect(server_dsn, autocommit=True) as admin:
        admin.execute(f"CREATE DATABASE {name} TEMPLATE template0")
    try:
        yield _with_database(server_dsn, name)
    finally:
        with psycopg.connect(server_dsn, autocommit=True) as admin:
            admin.execute(f"DROP DATABASE IF EXISTS {name} WITH (FORCE)")
