WITH
"u" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
)
SELECT ROW("_f0") AS result, "_f0" AS "e" FROM (SELECT (SELECT "t1"."email"
FROM "u" AS "t1"
WHERE ("t1"."email" IS NOT NULL)) AS "_f0" OFFSET 0) AS _obj
