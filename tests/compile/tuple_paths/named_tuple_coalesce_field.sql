SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (COALESCE("t0"."address", (ROW('none', 's'))::"public"."Address_t"))."city",
    (COALESCE("t0"."address", (ROW('none', 's'))::"public"."Address_t"))."street"
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
