SELECT ROW(unnest(ARRAY(SELECT ("t0"."views" = "t1"."age") FROM "public"."User" AS "t1"
WHERE (("t1"."age" IS NOT NULL) AND ("t0"."views" IS NOT NULL))))) AS result
FROM "public"."Post" AS "t0"
