SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT (SELECT count(*) FROM (SELECT ROW() AS result
FROM "public"."User.friends" AS "t2"
WHERE ("t2"."source" = "t1"."id")) _agg) FROM "public"."User" AS "t1"
WHERE ((SELECT count(*) FROM (SELECT ROW() AS result
FROM "public"."User.friends" AS "t2"
WHERE ("t2"."source" = "t1"."id")) _agg) IS DISTINCT FROM NULL))
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'bob')
