SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT (ROW("t1"."v", 'x') = ROW((ARRAY[30])::int8[], 'x')) FROM (SELECT ARRAY[unnest(ARRAY(SELECT "t0"."age" FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'ann') AND ("t0"."age" IS NOT NULL))))] AS "v") AS "t1")) AS v OFFSET 0) AS _scalar
