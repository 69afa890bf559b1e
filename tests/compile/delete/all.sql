DELETE FROM "public"."Post" AS "t0"
RETURNING ROW(
    "t0"."id"::uuid
) AS result
