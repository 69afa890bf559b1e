SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    "t0"."email"::text,
    "t0"."age"::int8,
    "t0"."address",
    "t0"."point",
    (SELECT count(*) FROM (SELECT ROW() AS result
FROM "public"."User.friends" AS "t1"
WHERE ("t1"."source" = "t0"."id")) _agg),
    ARRAY(SELECT (
    'default::User'::text,
    "t2"."id"::uuid
) FROM "public"."get_user"("t0"."id") AS "t2")
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'bob')
