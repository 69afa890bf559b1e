SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."Tagging" AS "t1"
WHERE ("t1"."person_id" = "t0"."id")))
