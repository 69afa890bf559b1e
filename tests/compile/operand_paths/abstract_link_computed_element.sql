SELECT (
    'default::Ticket'::text,
    "t0"."id"::uuid,
    "t0"."code"::text,
    "t3"."name"
) AS result
FROM "public"."Ticket" AS "t0"
LEFT JOIN (
    SELECT 'default::Concert'::text AS "__type__", "id", "title", "venue_id" FROM "public"."Concert"
    UNION ALL
    SELECT 'default::Match'::text AS "__type__", "id", "title", "venue_id" FROM "public"."Match"
) AS "t2" ON ("t2"."id" = "t0"."event_id")
LEFT JOIN "public"."Venue" AS "t3" ON ("t3"."id" = "t2"."venue_id")
ORDER BY "t0"."code" ASC
