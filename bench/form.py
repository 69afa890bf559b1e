"""What scale_forms.py runs: a form (Vexl beside the SQL a developer writes by hand) and
a schema with its rows, its forms and the values of their parameters.

Each schema module beside this one (link_filters.py's library through scale_forms.py,
carrier.py, courses.py) describes itself as one `Bench`.
"""

from __future__ import annotations

from dataclasses import dataclass, field
from typing import Any, Callable


@dataclass
class Form:
    """One read: its Vexl, the SQL written by hand, and how to compare their rows.

    `fields` are the values compared, by name in the compiled shape (`book.id`: the id
    of the linked object); the hand-written SQL gives them as its first columns in the
    same order. An ordered form's hand-written SQL gives the ordering's keys as one
    more column, `key`: the compiled rows must give the same keys in the same order.
    `group`: the rows are groups, compared as key -> sorted ids of the elements.
    """

    vexl: str
    hand: str
    fields: list[str] = field(default_factory=lambda: ["id"])
    ordered: bool = False
    group: bool = False
    args: list = field(default_factory=list)
    # Where tied keys under `limit` make the rows plan-dependent: the ordering's last key
    # for the check, appended to both sides' orderings (`then .id`, `, f.id`), so that
    # both are compared under a total order; the timings run the form as written.
    total: tuple[str, str] | None = None


@dataclass
class Write:
    """One bulk write: its Vexl, the statement a developer writes by hand, both taking the
    batch as their one parameter (`rows(n)`, a JSON text of n items), and `written`, a
    select of what one run wrote, its parameter the ids the run returned: a text per
    object, compared as a multiset. The hand-written statement returns the ids of what it
    made. Each run is rolled back; the cost is told per item of the batch."""

    vexl: str
    hand: str
    rows: Callable[[int], str]
    written: str
    batches: tuple[int, ...] = (250, 1_000, 5_000)


@dataclass
class Bench:
    """A schema, its rows at a scale (1: the base size; 10: ten times as many), its forms
    and the value of each parameter name a compiled form may list (a global by its
    parameter name, `__global__module::name`)."""

    name: str
    schema: Callable[[], Any]
    data: Callable[[int], str]
    forms: dict[str, Form]
    params: dict[str, Any]
    # What the rows are, for the report: (what, how many) at a scale.
    sizes: Callable[[int], list[tuple[str, int]]] = lambda scale: []
    writes: dict[str, Write] = field(default_factory=dict)
