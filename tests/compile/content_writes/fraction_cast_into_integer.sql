UPDATE "public"."User" AS "t0"
SET "age" = (round(("t0"."score" * (1.5::float8))))::int8, "level" = ("t0"."score")::int4
WHERE ("t0"."name" = 'ann')
RETURNING (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
