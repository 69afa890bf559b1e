import re


def test_module_imports_with_version():
    import zorva._core as core

    assert core.__version__ == "0.7.0"


def test_fresh_database_runs_uuidv7(pg_dsn):
    import psycopg

    with psycopg.connect(pg_dsn) as conn:
        (version,) = conn.execute("SHOW server_version_num").fetchone()
        (value,) = conn.execute("SELECT uuidv7()::text").fetchone()
    assert int(version) >= 180000
    assert re.fullmatch(r"[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}", value)
