SELECT (
    'default::Admin'::text,
    "t1"."id"::uuid
) AS result
FROM "public"."Admin" AS "t1"
WHERE ("t1"."id" = ANY("_zorva"."assert_exists"(ARRAY(SELECT "id" FROM (
    SELECT * FROM "public"."Admin" AS "t0"
) AS "_rows"))))
