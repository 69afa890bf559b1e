UPDATE "public"."Tag" AS "t0"
SET "color" = (SELECT max("t1"."name")
FROM "public"."Tag" AS "t1"
WHERE ("t1"."id" = "t0"."id"))
WHERE ("t0"."name" = 'blue')
RETURNING (
    'default::Tag'::text,
    "t0"."id"::uuid
) AS result
