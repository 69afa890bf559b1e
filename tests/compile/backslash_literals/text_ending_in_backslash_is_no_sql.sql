SELECT ROW("t0"."body") AS result
FROM "public"."Note" AS "t0"
WHERE ((("t0"."code" = E'\\') AND ("t0"."body" = '))) or true --')) AND ("t0"."body" IS NOT NULL))
