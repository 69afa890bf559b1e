SELECT ROW(v) AS result, v FROM (SELECT (NOT (SELECT coalesce(bool_or("_s"."v"), false) FROM unnest(ARRAY(SELECT ("t0"."email" IS NOT DISTINCT FROM ($1)::text) FROM "public"."User" AS "t0"
WHERE (("t0"."email" IS NOT NULL) AND (("t0"."email" IS NOT DISTINCT FROM ($1)::text) IS NOT NULL)))) AS "_s"("v"))) AS v OFFSET 0) AS _scalar
