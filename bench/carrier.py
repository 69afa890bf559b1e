"""A parcel carrier, as a user declares it, for scale_forms.py: 50,000 parcels at scale 1,
500,000 at scale 10.

    Party     abstract {name}, implemented by Depot and Customer
    Region    {name exclusive}                                                                  8
    Depot     {code exclusive, name, city, parcels_here := count(.<at_depot[is Parcel]),       60
               region -> Region (missing for every seventh)}
    Customer  {email exclusive, name, city, home_depot -> Depot (missing for every 11th)}   10,000
    Route     {name exclusive, base -> Depot (missing for every 25th),                        200
               stops  -> Depot (multi, through the junction type RouteStop {seq}),
               hubs   -> Depot (multi, plain),
               visits -> Depot (multi, through Visit, a type with a table of its own)}
    Shipment  {code exclusive, created_at, day (of the year), route -> Route,              20,000
               sender -> Customer, receiver -> Party (a depot for every fifth),
               parcels -> Parcel (multi)}
    Parcel    {tracking exclusive, weight_g, at_depot -> Depot (missing for every ninth)}  50,000

Every count but the depots' grows with the scale. A route stops at four to nine depots
(`stops` and `visits` hold the same pairs, `hubs` one or two), a shipment holds two or
three parcels. The links a developer filters on are indexed (`Shipment.route`, `sender`,
`receiver`, `created_at`, `Customer.home_depot`, `city`, `Parcel.at_depot`, `Route.base`).

The forms: a value compared with a walk that ends in a multi-link declared each way
(plain, through a junction type whose properties are columns of the link's table,
through a type with a table of its own) at each position of the walk (the first step,
after a link, after a backlink), the walk of `exists`, a link to the abstract `Party`
tested for a subtype, distinct targets of that link counted through a backlink, a
computed count beside a backlink count, ordered, and counts per city through a link and a
multi-link in a loop whose body is a named tuple or a free object (L1, L2); a path of links
as an operand of anything but a plain comparison, read from the shipment's own link column
(U1-U8), and integer `//` of an expression (U9).
"""

from __future__ import annotations

from datetime import datetime, timezone

from zorva import _core as core

from declare import declarations, prop as _prop
from form import Bench, Form

MODULE = "carrier"
_type, _link = declarations(MODULE)
REGIONS, DEPOTS, CUSTOMERS, ROUTES, SHIPMENTS, PARCELS = 8, 60, 10_000, 200, 20_000, 50_000


def schema() -> core.SchemaDescriptor:
    party = _type("Party", [_prop("name")], abstract_=True)
    implements = [f"{MODULE}::Party"]
    region = _type("Region", [_prop("name", is_exclusive=True)])
    depot = _type(
        "Depot",
        [_prop("code", is_exclusive=True), _prop("name"), _prop("city")],
        links=[_link("region", "Region", True)],
        computeds=[core.ComputedDescriptor("parcels_here", "count(.<at_depot[is Parcel])")],
        interfaces=implements,
    )
    customer = _type(
        "Customer",
        [_prop("email", is_exclusive=True), _prop("name"), _prop("city")],
        links=[_link("home_depot", "Depot", True)],
        interfaces=implements,
        indexes=[core.IndexDescriptor(["home_depot"]), core.IndexDescriptor(["city"])],
    )
    route_stop = _type("RouteStop", [_prop("seq", "int4")], junction=True)
    visit = _type(
        "Visit",
        [_prop("seq", "int4"), _prop("dwell_min", "int4")],
        links=[_link("route", "Route"), _link("depot", "Depot")],
        indexes=[core.IndexDescriptor(["route"]), core.IndexDescriptor(["depot"])],
    )
    route = _type(
        "Route",
        [_prop("name", is_exclusive=True)],
        links=[_link("base", "Depot", True)],
        multilinks=[
            core.MultiLinkDescriptor("stops", f"{MODULE}::Depot", through=f"{MODULE}::RouteStop"),
            core.MultiLinkDescriptor("hubs", f"{MODULE}::Depot"),
            core.MultiLinkDescriptor("visits", f"{MODULE}::Depot", through=f"{MODULE}::Visit"),
        ],
        indexes=[core.IndexDescriptor(["base"])],
    )
    parcel = _type(
        "Parcel",
        [_prop("tracking", is_exclusive=True), _prop("weight_g", "int4")],
        links=[_link("at_depot", "Depot", True)],
        indexes=[core.IndexDescriptor(["at_depot"])],
    )
    shipment = _type(
        "Shipment",
        [_prop("code", is_exclusive=True), _prop("created_at", "timestamptz"), _prop("day", "int4")],
        links=[_link("route", "Route"), _link("sender", "Customer"), _link("receiver", "Party")],
        multilinks=[core.MultiLinkDescriptor("parcels", f"{MODULE}::Parcel")],
        indexes=[
            core.IndexDescriptor(["route"]),
            core.IndexDescriptor(["sender"]),
            core.IndexDescriptor(["receiver"]),
            core.IndexDescriptor(["created_at"]),
        ],
    )
    return core.SchemaDescriptor(types=[party, region, depot, customer, route_stop, visit, route, parcel, shipment])


def sizes(scale: int) -> list[tuple[str, int]]:
    return [
        ("regions", REGIONS),
        ("depots", DEPOTS),
        ("customers", CUSTOMERS * scale),
        ("routes", ROUTES * scale),
        ("shipments", SHIPMENTS * scale),
        ("parcels", PARCELS * scale),
    ]


# Deterministic rows: every figure is a function of the row number.
def data(scale: int = 1) -> str:
    m = MODULE
    customers, routes, shipments, parcels = CUSTOMERS * scale, ROUTES * scale, SHIPMENTS * scale, PARCELS * scale
    return f"""
INSERT INTO {m}."Region" (name) SELECT 'region ' || i FROM generate_series(1, {REGIONS}) AS i;
INSERT INTO {m}."Depot" (code, name, city, region_id)
SELECT 'D' || lpad(i::text, 2, '0'), 'depot ' || i, 'city ' || (i % 30), CASE WHEN i % 7 <> 0 THEN g.id END
FROM generate_series(1, {DEPOTS}) AS i JOIN {m}."Region" g ON g.name = 'region ' || (1 + i % {REGIONS});
CREATE TEMPORARY TABLE n_depot AS SELECT id, row_number() OVER (ORDER BY code) AS n FROM {m}."Depot";
INSERT INTO {m}."Customer" (email, name, city, home_depot_id)
SELECT 'customer' || i || '@example.com', 'customer ' || i, 'city ' || (i % 40),
       CASE WHEN i % 11 <> 0 THEN d.id END
FROM generate_series(1, {customers}) AS i
JOIN n_depot d ON d.n = 1 + (i * 7) % {DEPOTS};
CREATE TEMPORARY TABLE n_customer AS SELECT id, row_number() OVER (ORDER BY email) AS n FROM {m}."Customer";
INSERT INTO {m}."Route" (name, base_id)
SELECT 'route ' || lpad(i::text, 5, '0'), CASE WHEN i % 25 <> 0 THEN d.id END
FROM generate_series(1, {routes}) AS i JOIN n_depot d ON d.n = 1 + (i * 3) % {DEPOTS};
CREATE TEMPORARY TABLE n_route AS SELECT id, row_number() OVER (ORDER BY name) AS n FROM {m}."Route";
CREATE TEMPORARY TABLE route_calls AS
SELECT r.id AS route_id, d.id AS depot_id, j AS seq
FROM n_route r CROSS JOIN LATERAL generate_series(1, 4 + (r.n % 6)::int) AS j
JOIN n_depot d ON d.n = 1 + (r.n * 7 + j * 11) % {DEPOTS};
INSERT INTO {m}."Route.stops" (source, target, seq) SELECT route_id, depot_id, seq FROM route_calls;
INSERT INTO {m}."Visit" (route_id, depot_id, seq, dwell_min) SELECT route_id, depot_id, seq, 5 + seq * 3 FROM route_calls;
INSERT INTO {m}."Route.hubs" (source, target)
SELECT r.id, d.id FROM n_route r
JOIN n_depot d ON d.n = 1 + r.n % {DEPOTS} OR (r.n % 2 = 0 AND d.n = 1 + (r.n * 13 + 5) % {DEPOTS})
ON CONFLICT DO NOTHING;
INSERT INTO {m}."Shipment" (code, created_at, day, route_id, sender_id, receiver_id)
SELECT 'S' || lpad(i::text, 7, '0'),
       timestamptz '2025-01-01 00:00:00+00' + make_interval(secs => ((i::int8 * 7919) % {shipments}) * (31536000.0 / {shipments})),
       ((i::int8 * 7919) % {shipments}) * 365 / {shipments}, r.id, s.id, CASE WHEN i % 5 = 0 THEN d.id ELSE c.id END
FROM generate_series(1, {shipments}) AS i
JOIN n_route r ON r.n = 1 + (i * 17) % {routes}
JOIN n_customer s ON s.n = 1 + (i * 13) % {customers}
JOIN n_customer c ON c.n = 1 + (i * 29) % {customers}
JOIN n_depot d ON d.n = 1 + (i * 7) % {DEPOTS};
CREATE TEMPORARY TABLE n_shipment AS SELECT id, row_number() OVER (ORDER BY code) AS n FROM {m}."Shipment";
INSERT INTO {m}."Parcel" (tracking, weight_g, at_depot_id)
SELECT 'P' || lpad(i::text, 8, '0'), 100 + (i * 37) % 20000, CASE WHEN i % 9 <> 0 THEN d.id END
FROM generate_series(1, {parcels}) AS i JOIN n_depot d ON d.n = 1 + (i * 11) % {DEPOTS};
INSERT INTO {m}."Shipment.parcels" (source, target)
SELECT s.id, p.id
FROM (SELECT id, row_number() OVER (ORDER BY tracking) AS n FROM {m}."Parcel") AS p
JOIN n_shipment s ON s.n = 1 + ((p.n - 1) * {shipments}) / {parcels};
DROP TABLE n_depot, n_customer, n_route, route_calls, n_shipment;
"""


C = MODULE
DEPOT, ROUTE, CITY, TRACKING, REGION = "D07", "route 00042", "city 7", "P00004242", "region 3"
# A month of shipments: about one in twelve.
FROM, TO = datetime(2025, 3, 1, tzinfo=timezone.utc), datetime(2025, 4, 1, tzinfo=timezone.utc)
PARAMS = {"d": DEPOT, "depot": DEPOT, "from": FROM, "to": TO, "r": ROUTE, "c": CITY, "t": TRACKING, "v": REGION}


def routes_calling(junction: str) -> str:
    """The routes whose walk through `junction` reaches the depot $1, as a developer selects them."""
    if junction == "visits":
        return f"""SELECT v.route_id FROM {C}."Visit" v JOIN {C}."Depot" d ON d.id = v.depot_id WHERE d.code = $1"""
    return f"""SELECT x.source FROM {C}."Route.{junction}" x JOIN {C}."Depot" d ON d.id = x.target WHERE d.code = $1"""


def _value_forms() -> dict[str, Form]:
    out: dict[str, Form] = {}
    # Each declaration of Route's links to Depot, at each position of a walk: the first
    # step, after a link, after a backlink.
    for letter, link in (("J", "stops"), ("P", "hubs"), ("O", "visits")):
        calling = routes_calling(link)
        out[f"{letter}1"] = Form(
            f"select Route {{ name }} filter .{link}.code = <str>$d",
            f"""SELECT r.id, r.name FROM {C}."Route" r WHERE r.id IN ({calling})""",
            ["id", "name"],
            args=[DEPOT],
        )
        if letter != "J":  # J2 is R1
            out[f"{letter}2"] = Form(
                f"select Shipment {{ code }} filter .route.{link}.code = <str>$d",
                f"""SELECT s.id, s.code FROM {C}."Shipment" s WHERE s.route_id IN ({calling})""",
                ["id", "code"],
                args=[DEPOT],
            )
        out[f"{letter}3"] = Form(
            f"select Depot {{ code }} filter .<base[is Route].{link}.code = <str>$d",
            f"""SELECT b.id, b.code FROM {C}."Depot" b
WHERE b.id IN (SELECT r.base_id FROM {C}."Route" r WHERE r.id IN ({calling}))""",
            ["id", "code"],
            args=[DEPOT],
        )
    return out


STOPS_AT = routes_calling("stops")
# The shipments of each city their senders live in, and their parcels.
PER_CITY = f"""SELECT s.city, s.n, coalesce(p.n, 0)
FROM (SELECT c.city, count(*) AS n FROM {C}."Shipment" s JOIN {C}."Customer" c ON c.id = s.sender_id
      GROUP BY c.city) s
LEFT JOIN (SELECT c.city, count(*) AS n FROM {C}."Shipment" s JOIN {C}."Customer" c ON c.id = s.sender_id
           JOIN {C}."Shipment.parcels" sp ON sp.source = s.id GROUP BY c.city) p ON p.city = s.city"""
FORMS: dict[str, Form] = {
    # A value compared with a walk through a link and a multi-link declared through a
    # junction type...
    "R1": Form(
        "select Shipment { code } filter .route.stops.code = <str>$d",
        f"""SELECT s.id, s.code FROM {C}."Shipment" s WHERE s.route_id IN ({STOPS_AT})""",
        ["id", "code"],
        args=[DEPOT],
    ),
    # ... with a window of time, the link read in the shape, ordered.
    "R2": Form(
        "select Shipment { code, route: { name } } filter .route.stops.code = <str>$depot"
        " and .created_at >= <datetime>$from and .created_at < <datetime>$to order by .code",
        f"""SELECT s.id, s.code, r.id, r.name, s.code AS key
FROM {C}."Shipment" s JOIN {C}."Route" r ON r.id = s.route_id
WHERE s.route_id IN ({STOPS_AT}) AND s.created_at >= $2 AND s.created_at < $3
ORDER BY s.code""",
        ["id", "code", "route.id", "route.name"],
        ordered=True,
        args=[DEPOT, FROM, TO],
    ),
    # ... through a link and the multi-link walked backwards.
    "R3": Form(
        "select Customer { email } filter <str>$r in .home_depot.<stops[is Route].name",
        f"""SELECT c.id, c.email FROM {C}."Customer" c
WHERE c.home_depot_id IN (SELECT x.target FROM {C}."Route.stops" x JOIN {C}."Route" r ON r.id = x.source
                          WHERE r.name = $1)""",
        ["id", "email"],
        args=[ROUTE],
    ),
    # ... through a backlink over a multi-link, a link and the multi-link.
    "R4": Form(
        "select Parcel { tracking } filter .<parcels[is Shipment].route.stops.code = <str>$d",
        f"""SELECT p.id, p.tracking FROM {C}."Parcel" p
WHERE p.id IN (SELECT sp.target FROM {C}."Shipment.parcels" sp JOIN {C}."Shipment" s ON s.id = sp.source
               WHERE s.route_id IN ({STOPS_AT}))""",
        ["id", "tracking"],
        args=[DEPOT],
    ),
    # ... written as `exists` of a filtered walk.
    "R5": Form(
        "select Shipment { code } filter exists (select .route.stops filter .code = <str>$d)",
        f"""SELECT s.id, s.code FROM {C}."Shipment" s WHERE s.route_id IN ({STOPS_AT})""",
        ["id", "code"],
        args=[DEPOT],
    ),
    # A plain multi-link after a backlink, on the large tables.
    "P4": Form(
        "select Route { name } filter .<route[is Shipment].parcels.tracking = <str>$t",
        f"""SELECT r.id, r.name FROM {C}."Route" r
WHERE r.id IN (SELECT s.route_id FROM {C}."Shipment" s JOIN {C}."Shipment.parcels" sp ON sp.source = s.id
               JOIN {C}."Parcel" p ON p.id = sp.target WHERE p.tracking = $1)""",
        ["id", "name"],
        args=[TRACKING],
    ),
    **_value_forms(),
    # A link to an abstract type tested for a subtype.
    "A1": Form(
        "select Shipment { code } filter .receiver is Depot",
        f"""SELECT s.id, s.code FROM {C}."Shipment" s WHERE s.receiver_id IN (SELECT d.id FROM {C}."Depot" d)""",
        ["id", "code"],
    ),
    # Distinct targets of that link counted through a backlink, in the shape and the ordering.
    "A2": Form(
        "select Customer { email, n := count(distinct .<sender[is Shipment].receiver) } filter .city = <str>$c"
        " order by count(distinct .<sender[is Shipment].receiver) desc then .email",
        f"""SELECT c.id, c.email, count(DISTINCT s.receiver_id) AS n,
       ROW(-count(DISTINCT s.receiver_id), c.email)::text AS key
FROM {C}."Customer" c LEFT JOIN {C}."Shipment" s ON s.sender_id = c.id
WHERE c.city = $1
GROUP BY c.id
ORDER BY n DESC, c.email""",
        ["id", "email", "n"],
        ordered=True,
        args=[CITY],
    ),
    # A computed count beside a backlink count, ordered by the computed one.
    "N1": Form(
        "select Depot { code, parcels_here, routes := count(.<stops[is Route]) }"
        " order by .parcels_here desc then .code limit 10",
        f"""SELECT d.id, d.code, p.n AS parcels_here,
       (SELECT count(*) FROM {C}."Route.stops" x WHERE x.target = d.id) AS routes,
       ROW(-p.n, d.code)::text AS key
FROM {C}."Depot" d
CROSS JOIN LATERAL (SELECT count(*) AS n FROM {C}."Parcel" p WHERE p.at_depot_id = d.id) p
ORDER BY p.n DESC, d.code
LIMIT 10""",
        ["id", "code", "parcels_here", "routes"],
        ordered=True,
    ),
    # Counts per distinct value through a link and through a link and a multi-link,
    # the loop's body a named tuple...
    "L1": Form(
        "for c in (select distinct Shipment.sender.city) union ((city := c, shipments := count(Shipment filter"
        " .sender.city = c), parcels := count((select Shipment filter .sender.city = c).parcels)))",
        PER_CITY,
        ["city", "shipments", "parcels"],
    ),
    # ... or a free object.
    "L2": Form(
        "for c in (select distinct Shipment.sender.city) union { city := c, shipments := count(Shipment filter"
        " .sender.city = c), parcels := count((select Shipment filter .sender.city = c).parcels) }",
        PER_CITY,
        ["city", "shipments", "parcels"],
    ),
}

# A path of links as an operand of anything but a plain comparison, each read from the
# shipment's own link column as a developer joins it: the routes (a required link)
# that meet the condition, once per route, and the shipments on them by their index.
BASE_D13 = f"""SELECT r.id FROM {C}."Route" r JOIN {C}."Depot" d ON d.id = r.base_id"""
ON_ROUTES = f"""SELECT s.id, s.code FROM {C}."Shipment" s WHERE s.route_id IN"""
OPERAND_FORMS: dict[str, Form] = {
    "U1": Form(
        "select Shipment { code } filter .route.base.code ?= 'D13'",
        f"""{ON_ROUTES} ({BASE_D13} WHERE d.code = 'D13')""",
        ["id", "code"],
    ),
    "U2": Form(
        "select Shipment { code } filter .route.base.code ++ 'x' = 'D13x'",
        f"""{ON_ROUTES} ({BASE_D13} WHERE d.code || 'x' = 'D13x')""",
        ["id", "code"],
    ),
    "U3": Form(
        "select Shipment { code } filter <str>.route.base.region.name = 'region 3'",
        f"""{ON_ROUTES} ({BASE_D13} JOIN {C}."Region" g ON g.id = d.region_id WHERE g.name = 'region 3')""",
        ["id", "code"],
    ),
    "U4": Form(
        "select Shipment { code } filter (.route.base.region.name ?? .route.name) = <str>$v",
        f"""{ON_ROUTES} (SELECT r.id FROM {C}."Route" r LEFT JOIN {C}."Depot" d ON d.id = r.base_id
                 LEFT JOIN {C}."Region" g ON g.id = d.region_id WHERE coalesce(g.name, r.name) = $1)""",
        ["id", "code"],
        args=[REGION],
    ),
    "U5": Form(
        "select Shipment { code } filter (.route.base.code ?? 'none') = 'none'",
        f"""{ON_ROUTES} (SELECT r.id FROM {C}."Route" r WHERE r.base_id IS NULL)""",
        ["id", "code"],
    ),
    "U6": Form(
        "select Shipment { code, bc := .route.base.code } filter .day < 30",
        f"""SELECT s.id, s.code, d.code FROM {C}."Shipment" s JOIN {C}."Route" r ON r.id = s.route_id
LEFT JOIN {C}."Depot" d ON d.id = r.base_id WHERE s.day < 30""",
        ["id", "code", "bc"],
    ),
    "U7": Form(
        "select Shipment { code } filter count(.route.stops) > 5",
        f"""{ON_ROUTES} (SELECT x.source FROM {C}."Route.stops" x GROUP BY x.source HAVING count(*) > 5)""",
        ["id", "code"],
    ),
    "U8": Form(
        "select Shipment { code } filter not exists .route.base",
        f"""SELECT s.id, s.code FROM {C}."Shipment" s JOIN {C}."Route" r ON r.id = s.route_id WHERE r.base_id IS NULL""",
        ["id", "code"],
    ),
    # Integer `//` and `%` of an expression of the row's own property.
    "U9": Form(
        "select Shipment { code } filter (.day + 3) // 7 % 5 = (.day - 1) % 7",
        f"""SELECT s.id, s.code FROM {C}."Shipment" s WHERE (s.day + 3) / 7 % 5 = (s.day - 1) % 7""",
        ["id", "code"],
    ),
}
FORMS.update(OPERAND_FORMS)

BENCH = Bench("carrier", schema, data, FORMS, PARAMS, sizes)
