WITH
"ev" AS (
    SELECT * FROM (
    SELECT 'default::Concert'::text AS "__type__", "id", "title", "venue_id" FROM "public"."Concert"
    UNION ALL
    SELECT 'default::Match'::text AS "__type__", "id", "title", "venue_id" FROM "public"."Match"
    ) AS "t0"
WHERE ("t0"."title" = 'Match 1')
)
SELECT (
    'default::Seat'::text,
    "t1"."id"::uuid,
    "t1"."label"::text
) AS result
FROM "public"."Seat" AS "t1"
WHERE EXISTS((SELECT 1
FROM "public"."Section" AS "t2"
WHERE (("t2"."id" = "t1"."section_id") AND ("t2"."venue_id" = ANY((SELECT "t4"."id"
FROM "ev" AS "t3"
JOIN "public"."Venue" AS "t4" ON "t3"."venue_id" = "t4"."id"))))))
ORDER BY "t1"."label" ASC
