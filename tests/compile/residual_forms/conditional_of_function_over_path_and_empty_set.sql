SELECT ROW(v) AS result, v FROM (SELECT unnest(CASE WHEN FALSE THEN ARRAY(SELECT upper("t0"."name") FROM "public"."User" AS "t0") ELSE (NULL)::text[] END) AS v OFFSET 0) AS _scalar
