"""A ticketing application, as a new user declares it, for scale_forms.py: 50,000 tickets at
scale 1, 500,000 at scale 10.

    Venue    {name exclusive, city}                                                       40
    Section  {name, venue -> Venue}                                                      400
    Seat     {label exclusive, section -> Section}                                    20,000
    Event    abstract {title, venue -> Venue}, implemented by Concert {artist}
             and Match {home_team}, each in a table of its own                      60 + 60
    Ticket   {code exclusive, price, event -> Event, seat -> Seat}                    50,000

Every count but the venues' and the sections' grows with the scale. An event's tickets are
for seats of its own venue; `Ticket.event`, `Ticket.seat`, `Seat.section` and
`Section.venue` are indexed, as a developer indexes the links filtered on.

The forms: a filter through the link to the abstract type (a property of the event, of the
event as a subtype, and the seats no ticket of an event takes), a group by a property
reached through it, and object equality through links (the seats of an event's venue).
"""

from __future__ import annotations

from zorva import _core as core

from declare import declarations, prop as _prop
from form import Bench, Form

MODULE = "ticketing"
_type, _link = declarations(MODULE)
VENUES, SECTIONS_PER_VENUE, SEATS, EVENTS, TICKETS = 40, 10, 20_000, 120, 50_000


def schema() -> core.SchemaDescriptor:
    venue = _type("Venue", [_prop("name", is_exclusive=True), _prop("city")])
    section = _type("Section", [_prop("name")], links=[_link("venue", "Venue")], indexes=[core.IndexDescriptor(["venue"])])
    seat = _type(
        "Seat", [_prop("label", is_exclusive=True)], links=[_link("section", "Section")],
        indexes=[core.IndexDescriptor(["section"])],
    )
    event = _type("Event", [_prop("title")], links=[_link("venue", "Venue")], abstract_=True)
    implements = [f"{MODULE}::Event"]
    concert = _type(
        "Concert", [_prop("title"), _prop("artist")], links=[_link("venue", "Venue")], interfaces=implements,
        indexes=[core.IndexDescriptor(["venue"])],
    )
    match = _type(
        "Match", [_prop("title"), _prop("home_team")], links=[_link("venue", "Venue")], interfaces=implements,
        indexes=[core.IndexDescriptor(["venue"])],
    )
    ticket = _type(
        "Ticket",
        [_prop("code", is_exclusive=True), _prop("price", "int4")],
        links=[_link("event", "Event"), _link("seat", "Seat")],
        indexes=[core.IndexDescriptor(["event"]), core.IndexDescriptor(["seat"])],
    )
    return core.SchemaDescriptor(types=[venue, section, seat, event, concert, match, ticket])


def sizes(scale: int) -> list[tuple[str, int]]:
    return [("tickets", TICKETS * scale), ("seats", SEATS * scale), ("events", EVENTS * scale)]


# Deterministic rows: every figure is a function of the row number.
def data(scale: int = 1) -> str:
    m = MODULE
    sections = VENUES * SECTIONS_PER_VENUE
    seats, events, tickets = SEATS * scale, EVENTS * scale, TICKETS * scale
    per_venue = seats // VENUES
    half = events // 2
    return f"""
INSERT INTO {m}."Venue" (name, city)
SELECT 'venue ' || lpad(i::text, 2, '0'), 'city ' || (i % 15) FROM generate_series(1, {VENUES}) AS i;
CREATE TEMPORARY TABLE n_venue AS SELECT id, row_number() OVER (ORDER BY name) AS n FROM {m}."Venue";
INSERT INTO {m}."Section" (name, venue_id)
SELECT 'section ' || lpad(i::text, 3, '0'), v.id
FROM generate_series(1, {sections}) AS i JOIN n_venue v ON v.n = 1 + (i - 1) / {SECTIONS_PER_VENUE};
CREATE TEMPORARY TABLE n_section AS SELECT id, row_number() OVER (ORDER BY name) AS n FROM {m}."Section";
INSERT INTO {m}."Seat" (label, section_id)
SELECT 'seat ' || lpad(i::text, 7, '0'), s.id
FROM generate_series(1, {seats}) AS i
JOIN n_section s ON s.n = 1 + ((i - 1) / {per_venue}) * {SECTIONS_PER_VENUE} + (i - 1) % {SECTIONS_PER_VENUE};
CREATE TEMPORARY TABLE n_seat AS SELECT id, row_number() OVER (ORDER BY label) AS n FROM {m}."Seat";
INSERT INTO {m}."Concert" (title, artist, venue_id)
SELECT 'Concert ' || lpad(i::text, 3, '0'), 'artist ' || (i % 25), v.id
FROM generate_series(1, {half}) AS i JOIN n_venue v ON v.n = 1 + (i * 7) % {VENUES};
INSERT INTO {m}."Match" (title, home_team, venue_id)
SELECT 'Match ' || lpad(i::text, 3, '0'), 'team ' || (i % 18), v.id
FROM generate_series(1, {events - half}) AS i JOIN n_venue v ON v.n = 1 + (i * 11) % {VENUES};
CREATE TEMPORARY TABLE n_event AS
SELECT id, venue_id, row_number() OVER (ORDER BY title) AS n
FROM (SELECT id, title, venue_id FROM {m}."Concert" UNION ALL SELECT id, title, venue_id FROM {m}."Match") AS e;
CREATE TEMPORARY TABLE venue_seat AS
SELECT s.id, v.n AS venue, 1 + (s.n - 1) % {per_venue} AS k
FROM n_seat s JOIN n_venue v ON v.n = 1 + (s.n - 1) / {per_venue};
INSERT INTO {m}."Ticket" (code, price, event_id, seat_id)
SELECT 'T' || lpad(i::text, 7, '0'), 20 + (i * 13) % 180, e.id, vs.id
FROM generate_series(1, {tickets}) AS i
JOIN n_event e ON e.n = 1 + i % {events}
JOIN n_venue v ON v.id = e.venue_id
JOIN venue_seat vs ON vs.venue = v.n AND vs.k = 1 + ((i / {events}) * 7) % {per_venue};
DROP TABLE n_venue, n_section, n_seat, n_event, venue_seat;
"""


T = MODULE
CONCERT, OTHER_CONCERT = "Concert 002", "Concert 007"
# The events of a title, as a developer finds them in the implementors' tables.
EVENTS_TITLED = f"""SELECT c.id FROM {T}."Concert" c WHERE c.title = $1 UNION ALL SELECT m.id FROM {T}."Match" m WHERE m.title = $1"""
FORMS: dict[str, Form] = {
    # A filter through the link to the abstract type...
    "I1": Form(
        f"select count((select Ticket filter .event.title = '{CONCERT}'))",
        f"""SELECT count(*) FROM {T}."Ticket" t WHERE t.event_id IN ({EVENTS_TITLED})""",
        [""],
        args=[CONCERT],
    ),
    # ... to one of its implementors...
    "I2": Form(
        f"select count((select Ticket filter .event[is Concert].title = '{CONCERT}'))",
        f"""SELECT count(*) FROM {T}."Ticket" t WHERE t.event_id IN (SELECT c.id FROM {T}."Concert" c WHERE c.title = $1)""",
        [""],
        args=[CONCERT],
    ),
    # ... and in a `not in` over an event's tickets' seats: the seats no ticket of it takes.
    "I3": Form(
        f"select count((select Seat filter .id not in (select Ticket filter .event.title = '{CONCERT}').seat.id))",
        f"""SELECT count(*) FROM {T}."Seat" s
WHERE s.id NOT IN (SELECT t.seat_id FROM {T}."Ticket" t WHERE t.event_id IN ({EVENTS_TITLED}))""",
        [""],
        args=[CONCERT],
    ),
    # A group by a property reached through the link to the abstract type and a link of it.
    "I4": Form(
        "group Ticket using venue := .event.venue.name by venue",
        f"""SELECT v.name, array_agg(t.id) FROM {T}."Ticket" t
JOIN {T}."Event" e ON e.id = t.event_id JOIN {T}."Venue" v ON v.id = e.venue_id
GROUP BY v.name""",
        group=True,
    ),
    # Object equality through links: the seats of an event's venue.
    "I5": Form(
        f"with ev := (select Event filter .title = '{OTHER_CONCERT}') select count((select Seat filter .section.venue = ev.venue))",
        f"""SELECT count(*) FROM {T}."Seat" s JOIN {T}."Section" c ON c.id = s.section_id
WHERE c.venue_id IN (SELECT e.venue_id FROM {T}."Event" e WHERE e.title = $1)""",
        [""],
        args=[OTHER_CONCERT],
    ),
    # A path through the link to the abstract type as an operand of `??`, and as a computed element.
    "I6": Form(
        f"select count((select Ticket filter (.event.title ?? 'none') = '{CONCERT}'))",
        f"""SELECT count(*) FROM {T}."Ticket" t LEFT JOIN {T}."Event" e ON e.id = t.event_id
WHERE COALESCE(e.title, 'none') = $1""",
        [""],
        args=[CONCERT],
    ),
    "I7": Form(
        "select Ticket { code, vn := .event.venue.name }",
        f"""SELECT t.id, v.name FROM {T}."Ticket" t
LEFT JOIN {T}."Event" e ON e.id = t.event_id LEFT JOIN {T}."Venue" v ON v.id = e.venue_id""",
        ["id", "vn"],
    ),
}

BENCH = Bench("ticketing", schema, data, FORMS, {}, sizes)
