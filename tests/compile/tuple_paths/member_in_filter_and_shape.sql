SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ("t0"."address")."city"
) AS result
FROM "public"."User" AS "t0"
WHERE (("t0"."address")."street" = 'Rue A')
