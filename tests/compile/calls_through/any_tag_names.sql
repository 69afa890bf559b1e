SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    EXISTS((SELECT 1
FROM "public"."User" AS "t1"
JOIN "public"."Tagging" AS "t3" ON "t3"."person_id" = "t1"."id"
JOIN "public"."Tag" AS "t2" ON "t2"."id" = "t3"."tag_id"
WHERE (("t1"."id" = "t0"."id") AND ("t2"."name" = 'red')))),
    (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t4"
JOIN "public"."Tagging" AS "t6" ON "t6"."person_id" = "t4"."id"
JOIN "public"."Tag" AS "t5" ON "t5"."id" = "t6"."tag_id"
WHERE (("t4"."id" = "t0"."id") AND (NOT ("t5"."name" = 'red'))))))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
