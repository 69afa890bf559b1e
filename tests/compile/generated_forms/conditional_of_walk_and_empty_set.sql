SELECT ROW(v) AS result, v FROM (SELECT unnest(CASE WHEN TRUE THEN ARRAY(SELECT "t0"."name" FROM "public"."Tag" AS "t0") ELSE (NULL)::text[] END) AS v OFFSET 0) AS _scalar
