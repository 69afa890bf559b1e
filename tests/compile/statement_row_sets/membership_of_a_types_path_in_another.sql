SELECT ROW(CASE WHEN ("t0"."age" IS NOT NULL) THEN ("t0"."age" = ANY(ARRAY(SELECT "t1"."views" FROM "public"."Post" AS "t1"))) ELSE NULL END) AS result
FROM "public"."User" AS "t0"
WHERE (("t0"."age" IS NOT NULL) AND (CASE WHEN ("t0"."age" IS NOT NULL) THEN ("t0"."age" = ANY(ARRAY(SELECT "t1"."views" FROM "public"."Post" AS "t1"))) ELSE NULL END IS NOT NULL))
