SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT (NOT (strpos("t2"."name", 'e') != 0)) FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."id"))
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = ANY(ARRAY['cy', 'dee']))
ORDER BY "t0"."name" ASC
