SELECT ROW(unnest(ARRAY(SELECT ("t0"."name" = "t1"."name") FROM "public"."User" AS "t1"
WHERE (("t1"."name" IS NOT NULL) AND ("t0"."name" IS NOT NULL))))) AS result
FROM "public"."Tag" AS "t0"
