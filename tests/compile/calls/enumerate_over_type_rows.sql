SELECT ROW("_zorva"."enumerate"(coalesce(array_agg("t0"."age"), '{}'))) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL)
