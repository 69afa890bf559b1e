SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT "t1"."target"
FROM "public"."User.mentor" AS "t1"
WHERE ("t1"."source" = "t0"."id")),
    (SELECT "t2"."name"
FROM "public"."User" AS "t2"
WHERE ("t2"."id" = (SELECT "t3"."target"
FROM "public"."User.mentor" AS "t3"
WHERE ("t3"."source" = "t0"."id"))))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
