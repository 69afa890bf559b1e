DELETE FROM "public"."User" AS "t0"
WHERE ("t0"."name" = $1)
RETURNING ROW(
    "t0"."id"::uuid
) AS result
