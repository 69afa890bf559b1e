SELECT ROW(v) AS result, v FROM (SELECT ('red' NOT IN (SELECT upper("t0"."name") FROM "public"."Tag" AS "t0")) AS v OFFSET 0) AS _scalar
