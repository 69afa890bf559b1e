SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (coalesce((SELECT (coalesce(array_agg("t1"."address"), ('{}')))::"public"."Address_t"[]
FROM "public"."User" AS "t1"
WHERE (("t1"."id" = "t0"."id") AND ("t1"."address" IS DISTINCT FROM NULL))), ('{}')))::"public"."Address_t"[]
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
