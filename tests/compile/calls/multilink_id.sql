SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."User.friends" AS "t1"
WHERE (("t1"."source" = "t0"."id") AND ("t1"."target" = ('00000000-0000-0000-0000-000000000002')::uuid))))
