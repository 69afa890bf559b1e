SELECT (
    NULL::text,
    ((-(-(-2))))::int8,
    ((-(-(2.5::float8))))::float8,
    count("t0"."id")
) AS "result"
FROM "public"."Post" AS "t0"
GROUP BY ((-(-(-2))))::int8, ((-(-(2.5::float8))))::float8
