WITH "_for_a" AS (
    SELECT "id" AS v FROM (
    SELECT * FROM "public"."Animal" AS "t0"
    ) AS _src
)
INSERT INTO "public"."Person" ("name", "fav_id")
SELECT (SELECT "t2"."name"
FROM "public"."Animal" AS "t2"
WHERE (("t2"."id" = "_for_a"."v") AND ("t2"."name" IS NOT NULL))), "_for_a"."v" FROM "_for_a"
RETURNING (
    'default::Person'::text,
    "id"::uuid
) AS result
