SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(bool_and("_s"."v"), true) FROM unnest(ARRAY(SELECT ("t0"."age" IS DISTINCT FROM ($1)::int8) FROM "public"."User" AS "t0"
WHERE (("t0"."age" IS NOT NULL) AND (("t0"."age" IS DISTINCT FROM ($1)::int8) IS NOT NULL)))) AS "_s"("v")) AS v OFFSET 0) AS _scalar
