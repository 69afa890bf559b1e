SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT "t1"."id" FROM "public"."User" AS "t1"
WHERE ("t1"."age" > 1)
ORDER BY "t1"."name" ASC)
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
