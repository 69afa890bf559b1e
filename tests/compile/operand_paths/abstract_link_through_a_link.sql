SELECT (
    'default::Ticket'::text,
    "t0"."id"::uuid,
    "t0"."code"::text
) AS result
FROM "public"."Ticket" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."Event" AS "t1"
WHERE (("t1"."id" = "t0"."event_id") AND EXISTS((SELECT 1
FROM "public"."Venue" AS "t2"
WHERE (("t2"."id" = "t1"."venue_id") AND ("t2"."name" = 'hall')))))))
ORDER BY "t0"."code" ASC
