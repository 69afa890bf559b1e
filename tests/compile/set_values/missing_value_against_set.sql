SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    CASE WHEN ("t0"."email" IS NOT NULL) THEN ("t0"."email" = ANY(ARRAY(SELECT "t2"."email" FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t1"."id" = "t0"."id") AND ("t2"."email" IS NOT NULL))))) ELSE NULL END,
    CASE WHEN ("t0"."email" IS NOT NULL) THEN ("t0"."email" NOT IN (SELECT "t5"."email" FROM "public"."User" AS "t4"
JOIN "public"."User.friends" AS "t6" ON "t6"."source" = "t4"."id"
JOIN "public"."User" AS "t5" ON "t5"."id" = "t6"."target"
WHERE (("t4"."id" = "t0"."id") AND ("t5"."email" IS NOT NULL)))) ELSE NULL END,
    CASE WHEN ("t0"."email" IS NOT NULL) THEN (NOT ("t0"."email" = ANY(ARRAY(SELECT "t8"."email" FROM "public"."User" AS "t7"
JOIN "public"."User.friends" AS "t9" ON "t9"."source" = "t7"."id"
JOIN "public"."User" AS "t8" ON "t8"."id" = "t9"."target"
WHERE (("t7"."id" = "t0"."id") AND ("t8"."email" IS NOT NULL)))))) ELSE NULL END
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
