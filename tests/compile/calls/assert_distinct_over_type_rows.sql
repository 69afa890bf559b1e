SELECT ROW(unnest("_zorva"."assert_distinct"(coalesce(array_agg("t0"."name"), '{}')))) AS result
FROM "public"."User" AS "t0"
