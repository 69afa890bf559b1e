SELECT ROW(v) AS result, v FROM (SELECT (SELECT count(*) FROM (SELECT (
    'default::Ticket'::text,
    "t0"."id"::uuid
) AS result
FROM "public"."Ticket" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."Event" AS "t1"
WHERE (("t1"."id" = "t0"."event_id") AND ("t1"."title" = 'Concert 1'))))) _agg) AS v OFFSET 0) AS _scalar
