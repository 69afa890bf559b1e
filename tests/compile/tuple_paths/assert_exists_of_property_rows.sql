SELECT ROW(unnest("_zorva"."assert_exists"(coalesce(array_agg("t0"."qty"), '{}'), 'no orders'))) AS result
FROM "public"."Order" AS "t0"
