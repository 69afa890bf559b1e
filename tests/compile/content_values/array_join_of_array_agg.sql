SELECT ROW(v) AS result, v FROM (SELECT array_to_string(coalesce((SELECT coalesce(array_agg("t0"."name"), ('{}'))
FROM "public"."Tag" AS "t0"), ('{}')), ',') AS v OFFSET 0) AS _scalar
