SELECT (
    'default::Book'::text,
    "t0"."id"::uuid,
    "t0"."title"::text
) AS result
FROM "public"."Book" AS "t0"
WHERE ((("t0"."dims")."length_cm" > 100) AND (("t0"."dims")."width_cm" > 50))
ORDER BY "t0"."title" ASC
