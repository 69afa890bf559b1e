SELECT ROW("t0"."body") AS result
FROM "public"."Note" AS "t0"
WHERE (("t0"."code" LIKE E'50\\%') AND ("t0"."body" IS NOT NULL))
