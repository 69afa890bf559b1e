SELECT ROW(unnest(ARRAY(SELECT ("t1"."age" = ("t3"."views" + 18)) FROM "public"."Post" AS "t3"
WHERE ((("t3"."views" + 18) IS NOT NULL) AND ("t1"."age" IS NOT NULL))))) AS result
FROM "public"."User" AS "t0"
JOIN "public"."User.friends" AS "t2" ON "t2"."source" = "t0"."id"
JOIN "public"."User" AS "t1" ON "t1"."id" = "t2"."target"
WHERE ("t1"."age" IS NOT NULL)
