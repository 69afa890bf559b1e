SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    CASE WHEN ("t0"."address" IS DISTINCT FROM NULL) THEN ("t0"."address" = ANY(array_remove(($1)::"public"."Address_t"[], NULL))) ELSE NULL END
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
