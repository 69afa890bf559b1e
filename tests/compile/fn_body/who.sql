WITH "__global__default::current_user" AS (SELECT $1::text AS "value")
SELECT ROW(v) AS result, v FROM (SELECT "public"."who"(jsonb_build_object('default::current_user', ($1::text))) AS v) AS _scalar
