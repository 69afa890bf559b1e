SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (coalesce(cardinality(CASE WHEN "t0"."active" THEN ARRAY(SELECT "t2"."age" FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t1"."id" = "t0"."id") AND ("t2"."age" IS NOT NULL))) ELSE NULL END), 0) > 0)
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
