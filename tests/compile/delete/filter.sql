DELETE FROM "public"."Post" AS "t0"
WHERE ("t0"."title" = 'Hello')
RETURNING ROW(
    "t0"."id"::uuid
) AS result
