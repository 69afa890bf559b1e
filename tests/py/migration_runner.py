"""A migration run in a process of its own, as the command-line tool does it: take the
migration lock, install the internal schema, read the tracking rows, apply every pending
migration in chain order, unlock. Each event is printed on a line of its own with the
server's clock.

    python migration_runner.py DSN FILES.json HOLD_SECONDS
"""

import asyncio
import json
import sys

from zorva import _core


async def stamp(pool):
    return (await pool.query("SELECT clock_timestamp()::text", []))[0]


async def main(dsn, spec, hold):
    files = [_core.parse_migration(f["content"], f["filename"]) for f in json.loads(open(spec).read())]
    pool = await _core.pgcon_connect(dsn, 2)
    lock = await _core.migration_advisory_lock(pool)
    print("locked", await stamp(pool), flush=True)
    await _core.migration_ensure_internal_schema(pool)
    done = {row[0] for row in await _core.migration_read_tracking(pool) if row[4]}
    by_id = {f.id: f for f in files}
    for migration_id in _core.validate_migration_chain(files):
        if migration_id not in done:
            print("applying", migration_id, flush=True)
            await _core.migration_apply_one(pool, by_id[migration_id], False)
    await asyncio.sleep(hold)
    print("unlocking", await stamp(pool), flush=True)
    await lock.unlock()
    print("done", flush=True)


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1], sys.argv[2], float(sys.argv[3])))
