SELECT (
    'default::T'::text,
    "t0"."id"::uuid,
    "t0"."k"::text
) AS result
FROM "public"."T" AS "t0"
WHERE ("t0"."pt" IS DISTINCT FROM NULL)
ORDER BY "t0"."k" ASC
