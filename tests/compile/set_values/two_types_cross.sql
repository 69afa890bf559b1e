SELECT ROW(unnest(ARRAY(SELECT (("t0"."name" || 'r') || "t1"."email") FROM "public"."User" AS "t1"
WHERE ((("t0"."name" || 'r') || "t1"."email") IS NOT NULL)))) AS result
FROM "public"."Tag" AS "t0"
