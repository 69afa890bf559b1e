SELECT ROW(unnest(ARRAY(SELECT ("t0"."age" = "t1"."views") FROM "public"."Post" AS "t1"
WHERE (("t1"."views" IS NOT NULL) AND ("t0"."age" IS NOT NULL))))) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL)
