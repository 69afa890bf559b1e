WITH
"v" AS (
SELECT ROW(v) AS result, v FROM (SELECT ($1)::text AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
),
"_for_n" AS (
    SELECT "v" FROM (
    SELECT * FROM "v" AS "t0"
    ) AS _src
    WHERE "v" IS DISTINCT FROM NULL
),
"w__ids" AS (
INSERT INTO "public"."User" ("name")
SELECT "_for_n"."v" FROM "_for_n"
RETURNING *
),
"w" AS (
    SELECT * FROM "w__ids"
)
SELECT ROW(v) AS result, v FROM (SELECT (SELECT count(*) FROM "w") AS v OFFSET 0) AS _scalar
