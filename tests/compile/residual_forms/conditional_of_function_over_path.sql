SELECT ROW(v) AS result, v FROM (SELECT unnest(CASE WHEN TRUE THEN ARRAY(SELECT upper("t0"."name") FROM "public"."User" AS "t0") ELSE array_remove(ARRAY['x'], NULL) END) AS v OFFSET 0) AS _scalar
