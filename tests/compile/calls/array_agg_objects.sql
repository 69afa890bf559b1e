SELECT ROW(v) AS result, v FROM (SELECT ARRAY(SELECT (
    'default::User'::text,
    "t0"."id"::uuid
) FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'cy')) AS v OFFSET 0) AS _scalar
