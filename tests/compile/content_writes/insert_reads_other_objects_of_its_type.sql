INSERT INTO "public"."Tag" ("name", "color") VALUES ('zz', (SELECT "t1"."color"
FROM "public"."Tag" AS "t1"
WHERE (("t1"."name" = 'red') AND ("t1"."color" IS NOT NULL))
LIMIT 1))
RETURNING (
    'default::Tag'::text,
    "id"::uuid
) AS result
