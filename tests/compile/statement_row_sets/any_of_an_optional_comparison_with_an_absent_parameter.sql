SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(bool_or("_s"."v"), false) FROM unnest(ARRAY(SELECT ("t0"."age" IS NOT DISTINCT FROM ($1)::int8) FROM "public"."User" AS "t0"
WHERE (("t0"."age" IS NOT NULL) AND (("t0"."age" IS NOT DISTINCT FROM ($1)::int8) IS NOT NULL)))) AS "_s"("v")) AS v OFFSET 0) AS _scalar
