SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    CASE WHEN "t0"."active" THEN ARRAY(SELECT "t2"."score" FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t1"."id" = "t0"."id") AND ("t2"."score" IS NOT NULL))) ELSE array_remove(ARRAY[(-(1.0::float8))], NULL) END
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
