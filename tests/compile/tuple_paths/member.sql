SELECT ROW(("t0"."address")."city") AS result
FROM "public"."User" AS "t0"
WHERE (("t0"."address")."city" IS NOT NULL)
