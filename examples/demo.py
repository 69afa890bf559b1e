"""The main job end to end, against the PostgreSQL 18 server at ZORVA_DSN.

A small shop walks the road a user of the package walks: its schema declared
with the descriptor classes, diffed against an empty database into a migration
file, applied under the migration advisory lock and tracked; data written with
compiled inserts (nested inserts of orders with their lines, a trigger that
reads a global); typical reads printed as hydrated objects and as JSON; the
schema changed (a rename confirmed through the rename guidance, a required
property filled) and diffed against the state the previous schema implies, read
back from the snapshot stored with the first migration; the data surviving; a
result cached under its query's tags and evicted by the invalidation worker
when another connection writes the table.

Every run uses a database and a folder of its own (migrations, result cache),
dropped and removed at the end, so it can run again at once.
"""

from __future__ import annotations

import asyncio
import json
import os
import shutil
import sys
import tempfile
import time
import uuid
from decimal import Decimal
from pathlib import Path
from urllib.parse import parse_qsl, urlencode, urlsplit, urlunsplit

import zorva._core as core

sys.path.insert(0, str(Path(__file__).resolve().parent))
import shop  # noqa: E402
from shop import bind  # noqa: E402

WORKER_APP = "zorva_demo_worker"

USERS = [("alice", "alice@example.com"), ("bob", None)]
# name, description, price, and the embedding that the demo's stand-in for an
# embedding worker writes (no provider, no network).
PRODUCTS = [
    ("lamp", "A warm brass desk lamp for late reading", "39.00", [0.9, 0.1, 0.1]),
    ("desk", "Solid oak writing desk with two drawers", "420.00", [0.1, 0.9, 0.2]),
    ("chair", "Ergonomic office chair with lumbar support", "189.50", [0.2, 0.7, 0.6]),
    ("rug", "Hand-woven wool rug in warm colours", "120.00", [0.5, 0.2, 0.8]),
]

# What the user answers when the migration tool asks.
RENAME_ANSWERS = {("shop", "User", "email", "contact_email"): True}
FILL_ANSWERS = {("shop", "Product", "sku"): "'SKU-' ++ str_upper(.name)"}


def step(number, title):
    print(f"\n== {number}. {title}")


def show(label, text):
    print(f"  {label}: {text}" if label else f"  {' ' * 7}{text}")


def dsn_with(dsn, *, database=None, **query):
    parts = urlsplit(dsn)
    if database is not None:
        parts = parts._replace(path="/" + database)
    if query:
        parts = parts._replace(query=urlencode([*parse_qsl(parts.query), *query.items()]))
    return urlunsplit(parts)


# ---- the migration tool's part --------------------------------------------------


def _ident(name):
    return '"' + name.replace('"', '""') + '"'


def _table(module, table):
    return f"{_ident('public' if module == 'default' else module)}.{_ident(table)}"


def rename_statements(type_renames, col_renames):
    """The confirmed renames, run before the diff's steps (which never rename)."""
    out = []
    for old_module, old_table, new_module, new_table in type_renames:
        if old_module != new_module:
            schema_name = "public" if new_module == "default" else new_module
            # The steps create a new module's schema only after these statements.
            out.append(f"CREATE SCHEMA IF NOT EXISTS {_ident(schema_name)};")
            out.append(f"ALTER TABLE {_table(old_module, old_table)} SET SCHEMA {_ident(schema_name)};")
            old_module = new_module
        if old_table != new_table:
            out.append(f"ALTER TABLE {_table(old_module, old_table)} RENAME TO {_ident(new_table)};")
    for module, table, old_col, new_col in col_renames:
        out.append(f"ALTER TABLE {_table(module, table)} RENAME COLUMN {_ident(old_col)} TO {_ident(new_col)};")
    return [(sql, False) for sql in out]


def migration_body(sections):
    """One migration step per section: its transactional statements together in
    one transaction, each statement that must run outside one in a step of its own."""
    parts = []

    def emit(comment, statements, transactional):
        marker = "-- zorva:step" if transactional else "-- zorva:step non-transactional"
        parts.append("\n".join([marker, f"-- {comment}", *statements]) + "\n")

    for comment, ops in sections:
        batch = []
        for sql, non_transactional in ops:
            if non_transactional:
                if batch:
                    emit(comment, batch, True)
                    batch = []
                emit(comment, [sql], False)
            else:
                batch.append(sql)
        if batch:
            emit(comment, batch, True)
    return "".join(parts)


def write_migration(folder, target, current, previous, onto, type_renames=(), col_renames=(), fills=()):
    """Diff `target` against the database state `current` into the next migration
    file of `folder`; returns the file's path and the diff's steps."""
    steps = core.diff_schema_steps_with_renames_and_fills(
        target, current, list(type_renames), list(col_renames), list(fills)
    )
    # A step that needs a value from the user (a cast of changed data) takes its default here.
    overrides = {name: default for step in steps for (name, _prompt, default, _type) in step.required_input}
    sections = []
    extensions = core.missing_extension_ddl(target, current)
    if extensions:
        sections.append(("extensions the schema needs", [(sql, False) for sql in extensions]))
    renames = rename_statements(type_renames, col_renames)
    if renames:
        sections.append(("confirmed renames", renames))
    sections += [(f"{s.verb} {s.object_desc}", s.resolved_ddl(overrides)) for s in steps]
    repairs = core.index_amendment_ops(target, previous, True)
    if repairs:
        sections.append(("index repairs", repairs))
    text = core.render_migration_file(onto, migration_body(sections))
    short_id = core.parse_migration(text, "new").short_id
    path = folder / f"{len(list(folder.glob('*.sql'))) + 1:04d}_{short_id}.sql"
    path.write_text(text)
    return path, steps


async def apply_pending(pool, folder, schema):
    """Apply every pending migration of `folder` in chain order, holding the
    migration lock, and store the schema snapshots with the new tip."""
    lock = await core.migration_advisory_lock(pool)
    try:
        other = await core.migration_try_advisory_lock(pool)
        show("a second runner meanwhile", "lock taken, it waits" if other is None else "lock free?!")
        if other is not None:
            await other.unlock()
        await core.migration_ensure_internal_schema(pool)
        files = [core.parse_migration(p.read_text(), p.name) for p in sorted(folder.glob("*.sql"))]
        by_id = {f.id: f for f in files}
        done = {row[0] for row in await core.migration_read_tracking(pool) if row[4]}
        applied = []
        for migration_id in core.validate_migration_chain(files):
            if migration_id not in done:
                await core.migration_apply_one(pool, by_id[migration_id], False)
                applied.append(by_id[migration_id].filename)
        tip = core.migration_applied_tip(await core.migration_read_tracking(pool))
        await pool.execute(
            'UPDATE _zorva."Migrations" SET db_state = $1::text::jsonb, schema_state = $2::text::jsonb WHERE id = $3',
            [core.schema_to_db_state_json(schema), schema.to_json(), tip],
        )
        await core.migration_write_schema_snapshot(pool, schema.to_json())
    finally:
        await lock.unlock()
    return applied, tip


def confirm_renames(columns, answers, target, current, guidance):
    """Ask about each proposed table (or column) rename until nothing new is proposed:
    a confirmed rename is kept, a rejected one goes into the guidance and is not
    proposed again."""
    detect = core.detect_col_renames if columns else core.detect_type_renames
    ban = guidance.ban_col_rename if columns else guidance.ban_type_rename
    confirmed = []
    while True:
        asked = [c for c in detect(target, current, guidance) if tuple(c[:4]) not in confirmed]
        if not asked:
            return confirmed
        for candidate in asked:
            rename = tuple(candidate[:4])
            yes = answers.get(rename, False)
            if columns:
                what = f"column {rename[0]}::{rename[1]}.{rename[2]} to {rename[3]}"
            else:
                what = f"table {rename[0]}::{rename[1]} to {rename[2]}::{rename[3]}"
            print(f"  did you rename {what}? {'yes' if yes else 'no'}")
            if yes:
                confirmed.append(rename)
            else:
                ban(*rename)


# ---- the tour ----------------------------------------------------------------------


async def print_read(pool, schema, registry, title, text, values=None, global_values=None):
    compiled = core.compile(text, schema)
    rows = await pool.query_compiled(compiled, bind(compiled, values, global_values))
    print(f"\n  -- {title}\n  {text}" if title else f"  {text}")
    for obj in core.hydrate(rows, compiled, registry):
        print(f"    {obj!r}")
    for doc in core.rows_to_json(rows, compiled):
        print(f"    json {doc}")


async def tour(dsn, work):
    migrations = work / "migrations"
    migrations.mkdir()
    pool = await core.pgcon_connect(dsn, 4)
    registry = core.HydrationRegistry(shop.MODELS, {})

    step(1, "a schema declared with the descriptor classes")
    v1 = shop.schema(1)
    core.validate_schema_types(v1)
    show("module shop", "interface Named; User, Product, Order, AuditEntry; OrderItem (link properties)")
    show("Product", "full-text search index over name and description, vector index over the description")
    show("Order", "customer (deleting the user deletes the order), items with @quantity, computed item_count,")
    show("", "a trigger that writes an AuditEntry naming the global current_user")

    step(2, "diff against the empty database into a migration file")
    empty = await core.introspect_db_state(pool)
    path, steps = write_migration(migrations, v1, empty, None, "initial")
    for s in steps:
        count = len(s.ddl)
        show(f"{s.verb} {s.kind}", f"{s.object_desc} ({count} statement{'' if count == 1 else 's'})")
    show("written", f"{path.name} ({len(path.read_text())} bytes)")

    step(3, "apply it under the migration advisory lock")
    applied, tip = await apply_pending(pool, migrations, v1)
    show("applied", ", ".join(applied))
    for id_, onto, db_state, schema_state, done in await core.migration_read_tracking(pool):
        show("tracked", f"{id_} onto {onto}, applied={done}, snapshots stored={db_state is not None and schema_state is not None}")

    step(4, "write data with compiled inserts")
    add_user = core.compile("insert User { name := <str>$name, email := <optional str>$email }", v1)
    for name, email in USERS:
        await pool.execute_compiled(add_user, bind(add_user, {"name": name, "email": email}))
    add_product = core.compile(
        "insert Product { name := <str>$name, description := <str>$description, price := <decimal>$price }", v1
    )
    for name, description, price, embedding in PRODUCTS:
        values = {"name": name, "description": description, "price": Decimal(price)}
        await pool.execute_compiled(add_product, bind(add_product, values))
        await pool.execute('UPDATE "shop"."Product" SET "__vector__" = $1 WHERE "name" = $2', [embedding, name])
    show("inserted", f"{len(USERS)} users, {len(PRODUCTS)} products (with the embeddings the vector index reads)")
    order_two_lines = core.compile(
        "insert Order { customer := (select User filter .name = <str>$customer), note := <optional str>$note,"
        " items := { (select Product filter .name = <str>$first) { @quantity := <int32>$first_quantity },"
        " (select Product filter .name = <str>$second) { @quantity := <int32>$second_quantity } } }",
        v1,
    )
    order_new_customer = core.compile(
        "insert Order { customer := (insert User { name := <str>$customer, email := <optional str>$email }),"
        " items := (select Product filter .name = <str>$product) { @quantity := <int32>$quantity } }",
        v1,
    )
    orders = [
        (order_two_lines, {"customer": "alice", "note": "gift wrap", "first": "lamp", "first_quantity": 2,
                           "second": "desk", "second_quantity": 1}),
        (order_two_lines, {"customer": "alice", "note": None, "first": "rug", "first_quantity": 1,
                           "second": "lamp", "second_quantity": 1}),
        (order_new_customer, {"customer": "carol", "email": "carol@example.com", "product": "chair", "quantity": 4}),
    ]
    for insert, values in orders:
        # The trigger on Order reads the global current_user: the write passes the globals.
        signed_in = json.dumps({"shop::current_user": values["customer"]})
        await pool.execute_compiled(insert, bind(insert, values), signed_in)
    show("inserted", "3 orders with their lines, one of them with a new customer (nested inserts)")

    step(5, "typical reads, as hydrated objects and as JSON")
    alice = {"shop::current_user": "alice"}
    reads = [
        ("customers, their orders (a back-link) and the ordered products (link property @quantity)",
         "select User { name, email, order_count, orders := (select .<customer[is Order] { placed_at, item_count,"
         " items: { name, price, @quantity } order by .name } order by .placed_at) } order by .name", None, None),
        ("a filter and an order", "select Product { name, price } filter .price < <decimal>$max order by .price desc",
         {"max": Decimal("200")}, None),
        ("a group", "group Product { name, price } using cheap := .price < 100 by cheap order by .price", None, None),
        ("full-text search", "select fts::search(Product, <str>$q) { object: { name }, score } order by .score desc",
         {"q": "warm"}, None),
        ("vector search: nearest to a reading-light embedding",
         "select vector::search(Product, <array<float32>>$v) { object: { name }, distance } order by .distance limit 2",
         {"v": [1.0, 0.0, 0.0]}, None),
        ("the current user's orders (a global)",
         "select Order { placed_at, note, items: { name, @quantity } order by .name } "
         "filter .customer.name = global current_user order by .placed_at", None, alice),
        ("what the trigger wrote", "select AuditEntry { actor, message } order by .at", None, None),
        ("the interface", "select Named { name } order by .name", None, None),
    ]
    for title, text, values, global_values in reads:
        await print_read(pool, v1, registry, title, text, values, global_values)

    step(6, "change the schema: a rename and a required property")
    v2 = shop.schema(2)
    core.validate_schema_types(v2)
    tracking = await core.migration_read_tracking(pool)
    tip_row = next(row for row in tracking if row[0] == core.migration_applied_tip(tracking))
    # The state the previous schema implies, from the snapshot stored with the tip.
    current = core.db_state_from_json(tip_row[2])
    previous = core.SchemaDescriptor.from_json(tip_row[3])
    guidance = core.Guidance()
    type_renames = confirm_renames(False, RENAME_ANSWERS, v2, current, guidance)
    col_renames = confirm_renames(True, RENAME_ANSWERS, v2, current, guidance)
    renamed = {(m, t, new) for m, t, _old, new in col_renames}
    fills = []
    for module, table, column, _pg_type, type_name, _new, _default in core.detect_fill_required(v2, current):
        if (module, table, column) in renamed:
            continue  # the rename brings the values
        vexl = FILL_ANSWERS[(module, table, column)]
        sql = core.compile_fill_expr(f"{module}::{type_name}", vexl, v2)
        print(f"  {module}::{type_name}.{column} is now required: fill existing rows with {vexl}  ->  {sql}")
        fills.append((module, table, column, sql))
    path, steps = write_migration(migrations, v2, current, previous, tip, type_renames, col_renames, fills)
    for s in steps:
        snippet = s.python_snippet(v2)
        if snippet:
            print("    " + snippet.replace("\n", "\n    "))
    print(f"  {path.name}:")
    print("    " + path.read_text().rstrip("\n").replace("\n", "\n    "))
    applied, tip = await apply_pending(pool, migrations, v2)
    show("applied", ", ".join(applied))
    # An application loads the migrated schema at start-up, then drops what it compiled before.
    loaded = core.SchemaDescriptor.from_json(await core.migration_read_schema_snapshot(pool))
    core.clear_query_cache()
    await print_read(pool, loaded, registry, "the data survived",
                     "select User { name, contact_email, order_count } order by .name")
    await print_read(pool, loaded, registry, "", "select Product { name, sku, price } order by .name")

    step(7, "cache a result under its tags; the invalidation worker evicts it")
    core.cache_init(str(work / "cache"), 64)
    # The worker clears the cache as it starts: entries are put once it listens.
    worker = core.run_cache_invalidation_worker_shared(dsn_with(dsn, application_name=WORKER_APP))
    try:
        await wait_for_listener(pool)
        cached_read = core.compile("select Product { name, price } filter .price < <decimal>$max order by .name", loaded)
        params = bind(cached_read, {"max": Decimal("200")})
        rows = await pool.query_compiled(cached_read, params)
        key = core.cache_key(cached_read.shape_id, params)
        core.cache_put(key, cached_read.tags, rows)
        hit = core.cache_get(key)
        show("stored", f"{hit!r} under the tags {cached_read.tags}; read back: {core.hydrate(hit, cached_read, registry)}")
        other = await core.pgcon_connect(dsn, 1)
        change = core.compile("update Product filter .name = <str>$name set { price := <decimal>$price }", loaded)
        started = time.monotonic()
        await other.execute_compiled(change, bind(change, {"name": "lamp", "price": Decimal("35.00")}))
        while core.cache_get(key) is not None:
            if time.monotonic() - started > 10:
                raise RuntimeError("the invalidation worker did not evict the entry")
            await asyncio.sleep(0.002)
        show("another connection updated lamp", f"entry evicted after {(time.monotonic() - started) * 1000:.1f} ms")
        show("cache", core.cache_stat())
    finally:
        worker.cancel()
        try:
            await worker
        except asyncio.CancelledError:
            pass


async def wait_for_listener(pool):
    deadline = time.monotonic() + 10
    while not (await pool.query(
        "SELECT count(*) FROM pg_stat_activity WHERE application_name = $1 AND datname = current_database()"
        " AND query LIKE 'LISTEN %'",
        [WORKER_APP],
    ))[0]:
        if time.monotonic() > deadline:
            raise RuntimeError("the invalidation worker did not start listening")
        await asyncio.sleep(0.01)


async def main():
    server = os.environ["ZORVA_DSN"]
    print(f"zorva._core {core.__version__}")
    work = Path(tempfile.mkdtemp(prefix="zorva-demo-"))
    database = "zorva_demo_" + uuid.uuid4().hex[:12]
    admin = await core.pgcon_connect(server, 1)
    await admin.batch_execute(f"CREATE DATABASE {_ident(database)}")
    print(f"database {database}, folder {work}")
    try:
        await tour(dsn_with(server, database=database), work)
    finally:
        await admin.batch_execute(f"DROP DATABASE IF EXISTS {_ident(database)} WITH (FORCE)")
        shutil.rmtree(work, ignore_errors=True)
    print("\ndone")


if __name__ == "__main__":
    asyncio.run(main())
