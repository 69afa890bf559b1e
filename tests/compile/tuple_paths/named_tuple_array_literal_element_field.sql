SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (_zorva.array_subscript(CASE WHEN ("t0"."address" IS DISTINCT FROM NULL) THEN ARRAY["t0"."address"] ELSE NULL END, (0)::bigint))."city",
    (_zorva.array_subscript(CASE WHEN ("t0"."address" IS DISTINCT FROM NULL) THEN ARRAY["t0"."address", "t0"."address"] ELSE NULL END, ((-1))::bigint))."street"
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."address" IS DISTINCT FROM NULL)
ORDER BY "t0"."name" ASC
