SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (_zorva.array_subscript(ARRAY["t0"."address"], (0)::bigint))."city",
    (_zorva.array_subscript(ARRAY["t0"."address", "t0"."address"], ((-1))::bigint))."street"
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."address" IS DISTINCT FROM NULL)
ORDER BY "t0"."name" ASC
