SELECT ROW("_f0") AS result, "_f0" AS "counts" FROM (SELECT ARRAY(SELECT (
    NULL::text,
    ("t0"."email" IS NOT NULL),
    count("t0"."id")
) AS "result"
FROM "public"."User" AS "t0"
GROUP BY ("t0"."email" IS NOT NULL)
ORDER BY ("t0"."email" IS NOT NULL) ASC NULLS LAST) AS "_f0" OFFSET 0) AS _obj
