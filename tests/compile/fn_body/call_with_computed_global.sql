WITH "__global__default::current_user" AS (SELECT $1::text AS "value"),
     "__global__default::ids" AS (SELECT $2::int8[] AS "value"),
     "__global__default::o'k" AS (SELECT $3::text AS "value"),
     "__global__default::first_name" AS (
SELECT 'ann' AS "value"
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE (("t0"."name" = "public"."who"(jsonb_build_object('default::current_user', ($1::text), 'default::ids', ($2::int8[]), 'default::o''k', ($3::text)))) AND ("t0"."name" <> (SELECT "value" FROM "__global__default::first_name")))
