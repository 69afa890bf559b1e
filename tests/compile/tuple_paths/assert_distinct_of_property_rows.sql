SELECT ROW(unnest("_zorva"."assert_distinct"(coalesce(array_agg("t0"."age"), '{}')))) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL)
