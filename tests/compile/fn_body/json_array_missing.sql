WITH "__global__default::current_user" AS (SELECT $1::text AS "value"),
     "__global__default::ids" AS (SELECT $2::int8[] AS "value"),
     "__global__default::o'k" AS (SELECT $3::text AS "value")
SELECT ROW(v) AS result, v FROM (SELECT "public"."tags"(jsonb_build_object('default::current_user', ($1::text), 'default::ids', ($2::int8[]), 'default::o''k', ($3::text))) AS v OFFSET 0) AS _scalar
