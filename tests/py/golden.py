"""The golden folders of tests/compile/ (see its README), read as the C++ runner reads them:
a folder's schema is its own schema.json or the shared one its `schema` file names, and its
database is set up by the shared fixture its `fixture` file names, then its setup.sql."""

from __future__ import annotations

from pathlib import Path

GOLDEN = Path(__file__).resolve().parents[1] / "compile"
SHARED = GOLDEN / "fixtures"


def golden_folders() -> list[Path]:
    """The folders of cases, in name order; fixtures/ holds what they share and is none."""
    return sorted(p for p in GOLDEN.iterdir() if (p / "schema.json").exists() or (p / "schema").exists())


def schema_path(folder: Path) -> Path:
    own = folder / "schema.json"
    named = folder / "schema"
    if not named.exists():
        return own
    name = named.read_text().strip()
    # Two schemas would leave it to the reader which one the cases mean.
    if own.exists():
        raise ValueError(f"{own} stands beside a schema file naming the shared schema {name}")
    return SHARED / f"{name}.schema.json"


def schema_text(folder: Path) -> str:
    """The folder's schema in the schema JSON form."""
    return schema_path(folder).read_text()


def folder_setup(folder: Path) -> str:
    """The SQL that sets up the folder's database: its shared fixture, then its setup.sql."""
    sql = ""
    fixture = folder / "fixture"
    if fixture.exists():
        sql = (SHARED / (fixture.read_text().strip() + ".sql")).read_text()
    if (folder / "setup.sql").exists():
        sql += "\n" + (folder / "setup.sql").read_text()
    return sql
