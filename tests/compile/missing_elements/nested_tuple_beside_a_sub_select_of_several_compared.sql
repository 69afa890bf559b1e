SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT (ROW(ROW((-3), "t0"."age"), 'x') = ROW(ROW((-3), (30)::int8), 'x')) FROM "public"."User" AS "t0"
WHERE (("t0"."age" > 20) AND ("t0"."age" IS NOT NULL)))) AS v OFFSET 0) AS _scalar
