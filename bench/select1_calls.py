"""A fixed number of `SELECT 1` calls through PgconPool, to count system calls per query.

    strace -f -c -o calls.txt .venv/bin/python bench/select1_calls.py 10000 1
    strace -f -c -o calls.txt .venv/bin/python bench/select1_calls.py 10000 8

divides nothing itself: the counts in calls.txt over the first argument are the
calls per query (the interpreter's start-up is spread over them). The second
argument is the number of concurrent callers, on a pool of as many connections.
"""

import asyncio
import os
import sys

from zorva._core import pgcon_connect


async def main(queries, callers):
    pool = await pgcon_connect(os.environ["ZORVA_TEST_DSN"], callers)
    await asyncio.gather(*(pool.query("SELECT 1 FROM pg_sleep(0.05)", []) for _ in range(callers)))

    async def caller():
        for _ in range(queries // callers):
            await pool.query("SELECT 1", [])

    await asyncio.gather(*(caller() for _ in range(callers)))


if __name__ == "__main__":
    asyncio.run(main(int(sys.argv[1]), int(sys.argv[2]) if len(sys.argv) > 2 else 1))
