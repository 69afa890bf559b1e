SELECT (
    'default::Book'::text,
    "t0"."id"::uuid,
    "t0"."title"::text,
    (("t0"."dims")."height_cm" = ANY(ARRAY[5, 10]::int8[])),
    (NOT (("t0"."dims")."height_cm" = 5)),
    (("t0"."dims")."height_cm" IS NOT NULL)
) AS result
FROM "public"."Book" AS "t0"
ORDER BY "t0"."title" ASC
