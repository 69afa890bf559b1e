SELECT (
    NULL::text,
    "t0"."title",
    ((-1))::int8,
    count("t0"."id")
) AS "result"
FROM "public"."Comment" AS "t0"
GROUP BY "t0"."title", ((-1))::int8
ORDER BY "t0"."title" ASC
