SELECT ROW(v) AS result, v FROM (SELECT bit_count(coalesce((SELECT coalesce(sum("t0"."views")::int8, (0))
FROM "public"."Post" AS "t0"), (0))::bit(64)) AS v OFFSET 0) AS _scalar
