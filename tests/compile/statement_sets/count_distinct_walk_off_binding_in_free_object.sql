WITH
"p" AS (
    SELECT * FROM "public"."Post" AS "t0"
WHERE ("t0"."status" <> 'draft'::"public"."Status")
)
SELECT ROW("_f0", "_f1") AS result, "_f0" AS "n", "_f1" AS "a" FROM (SELECT (SELECT count(*) FROM "p") AS "_f0", (SELECT count(DISTINCT "t2"."id")
FROM "p" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."author_id" = "t2"."id") AS "_f1" OFFSET 0) AS _obj
