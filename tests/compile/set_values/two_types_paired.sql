SELECT ROW(unnest(ARRAY(SELECT (("t0"."name" || "t1"."email") || "t1"."name") FROM "public"."User" AS "t1"
WHERE ((("t0"."name" || "t1"."email") || "t1"."name") IS NOT NULL)))) AS result
FROM "public"."Tag" AS "t0"
