"""The demo runs end to end against the test server, twice in a row (each run
makes its own database and folder and removes them)."""

import os
import subprocess
import sys
from pathlib import Path

DEMO = Path(__file__).resolve().parents[2] / "examples" / "demo.py"


def test_the_demo_runs_twice(server_dsn, tmp_path):
    env = dict(os.environ, ZORVA_DSN=server_dsn)
    for _ in range(2):
        done = subprocess.run([sys.executable, str(DEMO)], cwd=tmp_path, env=env, capture_output=True, text=True, timeout=300)
        assert done.returncode == 0, done.stdout + done.stderr
        out = done.stdout
        assert "did you rename column shop::User.email to contact_email? yes" in out
        assert 'ALTER TABLE "shop"."User" RENAME COLUMN "email" TO "contact_email";' in out
        # The trigger read the global the write passed; reads come back as the shop's objects and as JSON.
        assert "AuditEntry(actor='carol', message='order placed for carol')" in out
        assert "Product(name='lamp', sku='SKU-LAMP', price=Decimal('39.00'))" in out
        assert 'json {"name": "lamp", "sku": "SKU-LAMP", "price": 39.00}' in out
        assert "{'object': Product(name='lamp'), 'distance': " in out
        assert "entry evicted after" in out
        assert out.rstrip().endswith("done")
