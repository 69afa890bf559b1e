SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."User.friends" AS "t2"
WHERE (("t2"."source" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t3"
WHERE (("t3"."id" = "t2"."target") AND CASE WHEN ("t3"."age" IS NOT NULL) THEN ("t3"."age" NOT IN (SELECT "t1"."age" FROM "public"."User" AS "t1"
WHERE (("t1"."name" = 'cy') AND ("t1"."age" IS NOT NULL)))) ELSE NULL END))))))
ORDER BY "t0"."name" ASC
