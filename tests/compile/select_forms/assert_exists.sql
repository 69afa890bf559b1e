SELECT (
    'default::User'::text,
    "t1"."id"::uuid
) AS result
FROM "public"."User" AS "t1"
WHERE ("t1"."id" = ANY("_zorva"."assert_exists"(ARRAY(SELECT "id" FROM (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."age" > 10)
) AS "_rows"))))
ORDER BY "t1"."name" ASC
