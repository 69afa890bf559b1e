SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    upper((_zorva.array_subscript(($1)::"public"."Address_t"[], (1)::bigint))."city"),
    (_zorva.array_subscript(($1)::"public"."Address_t"[], ((-2))::bigint))."street"
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
