SELECT ROW(COALESCE("t0"."name", 'news')) AS result
FROM "public"."Tag" AS "t0"
