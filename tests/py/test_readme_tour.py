"""The README's short tour runs as printed: its python blocks, in order, as the
body of one coroutine, against a fresh database of the test server, from the
repository's root; and the schema it declares is the one examples/shop.py
declares, whose next version it migrates to."""

import os
import re
import subprocess
import sys
import textwrap
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]

# Run after the tour, in the same process, over the names it left.
CHECK = """
names = asyncio.run(main())
sys.path.insert(0, "examples")
import shop
import zorva._core as core

declared = core.SchemaDescriptor(
    types=[names[n] for n in ("named", "user", "product", "order_item", "order", "audit")],
    globals=[core.GlobalDescriptor("current_user", "shop", "str", False)],
)
assert declared.to_json() == shop.schema(1).to_json(), "the tour's schema is not examples/shop.py's"
assert names["schema"].to_json() == shop.schema(2).to_json()
assert [hit["object"].name for hit in names["hits"]] == ["lamp", "rug"]
assert [u.name for u in names["users"]] == ["alice", "bob"] and len(names["documents"]) == 2
assert len(names["my_orders"]) == 1
print("tour done")
"""


def tour_blocks():
    text = (ROOT / "README.md").read_text()
    section = text[text.index("## A short tour\n") :]
    section = section[: section.index("\n## ", 1)]
    blocks = re.findall(r"^( *)```python\n(.*?)^\1```$", section, re.S | re.M)
    return [textwrap.dedent(code) for _indent, code in blocks]


def test_the_tour_runs_as_printed(pg_dsn, tmp_path):
    blocks = tour_blocks()
    assert len(blocks) == 7
    body = textwrap.indent("\n".join(blocks), "    ")
    script = tmp_path / "tour.py"
    script.write_text(
        "import asyncio\nimport sys\n\n\nasync def main():\n" + body + "\n    return locals()\n\n" + CHECK
    )
    env = dict(os.environ, ZORVA_DSN=pg_dsn)
    done = subprocess.run([sys.executable, str(script)], cwd=ROOT, env=env, capture_output=True, text=True,
                          timeout=300)
    assert done.returncode == 0, done.stdout + done.stderr
    assert done.stdout.rstrip().endswith("tour done")
