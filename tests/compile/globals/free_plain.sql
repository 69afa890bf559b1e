WITH "__global__default::current_user" AS (SELECT $1::text AS "value")
SELECT ROW(v) AS result, v FROM (SELECT ($1::text) AS v) AS _scalar
