SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE ((SELECT min("t1"."age")
FROM "public"."User" AS "t1"
WHERE (("t1"."id" = "t0"."id") AND ("t1"."age" IS NOT NULL))) > 20)
ORDER BY "t0"."name" ASC
