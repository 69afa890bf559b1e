SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."User.friends" AS "t2"
WHERE (("t2"."source" = "t0"."id") AND ("t2"."target" = ANY((SELECT "t1"."id"
FROM "public"."User" AS "t1"
WHERE "t1"."active"))))))
ORDER BY "t0"."name" ASC
