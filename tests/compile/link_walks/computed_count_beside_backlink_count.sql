SELECT (
    'default::Depot'::text,
    "t0"."id"::uuid,
    "t0"."code"::text,
    COALESCE("_value0"."v", 0),
    (SELECT count(*)
FROM "public"."Route.stops" AS "t5"
WHERE ("t5"."target" = "t0"."id"))
) AS result
FROM "public"."Depot" AS "t0"
LEFT JOIN (SELECT "k", count(*) AS "v"
FROM (SELECT "t2"."at_depot_id" AS "k" FROM "public"."Parcel" AS "t2" ORDER BY 1) AS "_keys"
GROUP BY 1) AS "_value0" ON "_value0"."k" = "t0"."id"
ORDER BY (COALESCE("_value0"."v", 0)) DESC NULLS LAST, "t0"."code" ASC
LIMIT 3
