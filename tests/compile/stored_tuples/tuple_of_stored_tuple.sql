SELECT (
    'default::T'::text,
    "t0"."id"::uuid,
    "t0"."k"::text,
    CASE WHEN ("t0"."pt" IS DISTINCT FROM NULL) THEN ROW("t0"."k", "t0"."pt") ELSE NULL END
) AS result
FROM "public"."T" AS "t0"
ORDER BY "t0"."k" ASC
