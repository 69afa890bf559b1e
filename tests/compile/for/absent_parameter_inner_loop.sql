WITH
"_for_a"("v") AS (VALUES (1::int8), (2::int8)),
"_for_n" AS (
SELECT "_for_a"."v" AS "_outer", "_vals"."v" AS v
FROM "_for_a", (VALUES (($1)::text::text), ('k'::text)) AS "_vals"("v")
WHERE "_vals"."v" IS DISTINCT FROM NULL
),
"w__ids" AS (
INSERT INTO "public"."User" ("name")
SELECT ("_for_n"."v" || ("_for_n"."_outer")::text) FROM "_for_n"
RETURNING *
),
"w" AS (
    SELECT * FROM "w__ids"
)
SELECT ROW(v) AS result, v FROM (SELECT (SELECT count(*) FROM "w") AS v OFFSET 0) AS _scalar
