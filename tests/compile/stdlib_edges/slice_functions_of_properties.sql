SELECT (
    'default::Sample'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    substr("t0"."text", ((CASE WHEN ((-1)) < 0 THEN GREATEST(0, length("t0"."text") + ((-1))) ELSE ((-1)) END)::int4 + 1)::int4),
    substr("t0"."text", ((CASE WHEN ("t0"."n") < 0 THEN GREATEST(0, length("t0"."text") + ("t0"."n")) ELSE ("t0"."n") END)::int4 + 1)::int4),
    ("t0"."nums")[(CASE WHEN ((-1)) < 0 THEN GREATEST(0, cardinality("t0"."nums") + ((-1))) ELSE ((-1)) END)::int4 + 1:],
    ("t0"."nums")[0 + 1:(CASE WHEN ((-1)) < 0 THEN GREATEST(0, cardinality("t0"."nums") + ((-1))) ELSE ((-1)) END)::int4]
) AS result
FROM "public"."Sample" AS "t0"
ORDER BY "t0"."name" ASC
