SELECT (
    'default::Book'::text,
    "t0"."id"::uuid,
    "t0"."title"::text
) AS result
FROM "public"."Book" AS "t0"
WHERE (NOT (("t0"."dims")."length_cm" > 100))
ORDER BY "t0"."title" ASC
