SELECT (
    'default::T'::text,
    "t0"."id"::uuid,
    "t0"."k"::text,
    ("t0"."pt" IS DISTINCT FROM NULL),
    ("t0"."an" IS DISTINCT FROM NULL)
) AS result
FROM "public"."T" AS "t0"
ORDER BY "t0"."k" ASC
