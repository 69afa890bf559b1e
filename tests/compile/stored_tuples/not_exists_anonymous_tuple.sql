SELECT (
    'default::T'::text,
    "t0"."id"::uuid,
    "t0"."k"::text
) AS result
FROM "public"."T" AS "t0"
WHERE (NOT ("t0"."an" IS DISTINCT FROM NULL))
ORDER BY "t0"."k" ASC
