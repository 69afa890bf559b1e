SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(bool_and((("_l"."v") = ("_r"."v"))), true) FROM unnest(ARRAY(SELECT "t0"."id" FROM "public"."User" AS "t0")) AS "_l"("v"), unnest(ARRAY(SELECT "t1"."id" FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'ann'))) AS "_r"("v")) AS v OFFSET 0) AS _scalar
