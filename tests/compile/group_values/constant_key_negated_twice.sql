SELECT (
    NULL::text,
    ((-(-1)))::int8,
    count("t0"."id")
) AS "result"
FROM "public"."Post" AS "t0"
GROUP BY ((-(-1)))::int8
