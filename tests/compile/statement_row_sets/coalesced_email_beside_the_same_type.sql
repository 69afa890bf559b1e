SELECT ROW(("t0"."name" || COALESCE("t0"."email", ''))) AS result
FROM "public"."User" AS "t0"
WHERE (("t0"."name" || COALESCE("t0"."email", '')) IS NOT NULL)
