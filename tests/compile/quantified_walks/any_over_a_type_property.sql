SELECT ROW(coalesce(bool_or(COALESCE(("t0"."age" > 60), FALSE)), (false))) AS result
FROM "public"."User" AS "t0"
