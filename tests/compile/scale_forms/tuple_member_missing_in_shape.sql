SELECT (
    'default::Book'::text,
    "t0"."id"::uuid,
    "t0"."title"::text,
    ("t0"."dims")."height_cm"
) AS result
FROM "public"."Book" AS "t0"
ORDER BY "t0"."title" ASC
