SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(bool_or((("_unnested"."v") > 5)), false) FROM unnest(ARRAY(SELECT "t0"."age" FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'zz') AND ("t0"."age" IS NOT NULL)))) AS "_unnested"("v")) AS v OFFSET 0) AS _scalar
