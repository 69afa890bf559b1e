SELECT ROW((("t0"."level")::text || '!')) AS result
FROM "public"."User" AS "t0"
WHERE ((("t0"."level")::text || '!') IS NOT NULL)
