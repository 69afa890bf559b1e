SELECT (
    'default::Ticket'::text,
    "t0"."id"::uuid,
    "t0"."code"::text
) AS result
FROM "public"."Ticket" AS "t0"
LEFT JOIN "public"."Event" AS "t1" ON ("t1"."id" = "t0"."event_id")
WHERE (COALESCE("t1"."title", 'none') = 'Match 1')
ORDER BY "t0"."code" ASC
