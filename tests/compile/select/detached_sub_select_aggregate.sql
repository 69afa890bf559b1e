SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT count(*) FROM (SELECT (
    'default::User'::text,
    "t1"."id"::uuid
) AS result
FROM "public"."User" AS "t1"
WHERE ("t1"."age" > "t0"."age")) _agg),
    (SELECT max("t2"."age")
FROM "public"."User" AS "t2"
WHERE (("t2"."age" < "t0"."age") AND ("t2"."age" IS NOT NULL)))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
