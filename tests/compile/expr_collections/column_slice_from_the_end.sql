SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    substr("t0"."name", ((CASE WHEN ((-2)) < 0 THEN GREATEST(0, length("t0"."name") + ((-2))) ELSE ((-2)) END)::int4) + 1),
    substr("t0"."name", 1, GREATEST(0, ((CASE WHEN (($1)::int8) < 0 THEN GREATEST(0, length("t0"."name") + (($1)::int8)) ELSE (($1)::int8) END)::int4) - (0)))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
