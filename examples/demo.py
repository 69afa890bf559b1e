"""End-to-end demonstration against a running PostgreSQL (ZORVA_DSN)."""

import os

import psycopg

import zorva._core as core

dsn = os.environ["ZORVA_DSN"]
print(f"zorva._core {core.__version__}")
with psycopg.connect(dsn) as conn:
    (value,) = conn.execute("SELECT uuidv7()::text").fetchone()
print(f"uuidv7() = {value}")
