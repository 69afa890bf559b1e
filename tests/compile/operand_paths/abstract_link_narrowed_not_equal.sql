SELECT (
    'default::Ticket'::text,
    "t0"."id"::uuid,
    "t0"."code"::text
) AS result
FROM "public"."Ticket" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."Match" AS "t1"
WHERE (("t1"."id" = "t0"."event_id") AND ("t1"."title" <> 'Concert 1'))))
ORDER BY "t0"."code" ASC
