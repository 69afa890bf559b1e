SELECT ROW("t0"."email") AS result
FROM "public"."User" AS "t0"
WHERE (("t0"."name" = ANY(ARRAY['cy', 'ann'])) AND ("t0"."email" IS NOT NULL))
