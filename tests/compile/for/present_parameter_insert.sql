WITH "_for_n" AS (
SELECT "v" FROM (VALUES (($1)::text::text)) AS "_vals"("v")
WHERE "v" IS DISTINCT FROM NULL
)
INSERT INTO "public"."User" ("name")
SELECT "_for_n"."v" FROM "_for_n"
RETURNING (
    'default::User'::text,
    "id"::uuid
) AS result
