SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT ("t1"."age" * 2) FROM "public"."User" AS "t1"
WHERE (("t1"."age" * 2) IS DISTINCT FROM NULL))
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'bob')
