WITH
"c" AS (
    SELECT ROW(v::text) AS result, v FROM (SELECT "t0"."moods" AS v
    FROM "public"."Person" AS "t0"
WHERE ("t0"."moods" IS NOT NULL)) AS _scalar
)
SELECT "result" FROM "c"
