SELECT ROW((var_samp("t0"."age"))::float8) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL)
