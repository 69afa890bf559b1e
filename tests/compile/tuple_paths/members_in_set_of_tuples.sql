SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE (ROW((SELECT ("t1"."point")."x"
FROM "public"."User" AS "t1"
WHERE (("t1"."id" = "t0"."id") AND (("t1"."point")."x" IS NOT NULL))), (SELECT ("t2"."point")."y"
FROM "public"."User" AS "t2"
WHERE (("t2"."id" = "t0"."id") AND (("t2"."point")."y" IS NOT NULL)))) IN (ROW(1, 2), ROW(3, 4)))
ORDER BY "t0"."name" ASC
