SELECT ROW((coalesce(array_agg("t0"."address"), ('{}')))::"public"."Address_t"[]) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."address" IS DISTINCT FROM NULL)
