SELECT (
    'default::Item'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ((to_jsonb("t0"."pair")) #>> '{}')::text
) AS result
FROM "public"."Item" AS "t0"
ORDER BY "t0"."name" ASC
