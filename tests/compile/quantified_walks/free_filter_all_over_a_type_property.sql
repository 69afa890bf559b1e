SELECT * FROM (
SELECT ROW(v) AS result, v FROM (SELECT 1 AS v) AS _scalar
) AS "_filtered"
WHERE coalesce((SELECT coalesce(bool_and(COALESCE(("t0"."age" > 20), TRUE)), (true))
FROM "public"."User" AS "t0"), (true))
