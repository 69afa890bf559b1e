SELECT (
    'default::Seat'::text,
    "t0"."id"::uuid,
    "t0"."label"::text
) AS result
FROM "public"."Seat" AS "t0"
WHERE ("t0"."id" NOT IN (SELECT "t2"."id" FROM "public"."Ticket" AS "t1"
JOIN "public"."Seat" AS "t2" ON "t1"."seat_id" = "t2"."id"
WHERE EXISTS((SELECT 1
FROM "public"."Event" AS "t3"
WHERE (("t3"."id" = "t1"."event_id") AND ("t3"."title" = 'Concert 1'))))))
ORDER BY "t0"."label" ASC
