WITH
"u" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'bob')
)
SELECT (
    'default::User'::text,
    "t2"."id"::uuid,
    "t2"."name"::text,
    "t2"."email"::text,
    "t2"."age"::int8,
    "t2"."address",
    "t2"."point",
    (SELECT count(*) FROM (SELECT ROW() AS result
FROM "public"."User.friends" AS "t3"
WHERE ("t3"."source" = "t2"."id")) _agg),
    ARRAY(SELECT (
    'default::User'::text,
    "t4"."id"::uuid
) FROM "public"."get_user"("t2"."id") AS "t4"),
    (SELECT count(*) FROM (SELECT ROW() AS result
FROM "public"."User.friends" AS "t5"
WHERE ("t5"."source" = "t2"."id")) _agg)
) AS result
FROM "u" AS "t2"
