SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text,
    CASE WHEN ((SELECT "t1"."name"
FROM "public"."User" AS "t1"
WHERE ("t1"."id" = "t0"."author_id")) IS NOT NULL) THEN ARRAY[(SELECT "t1"."name"
FROM "public"."User" AS "t1"
WHERE ("t1"."id" = "t0"."author_id")), 'x'] ELSE NULL END
) AS result
FROM "public"."Post" AS "t0"
