SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    EXISTS((SELECT 1
FROM "public"."Tagging" AS "t1"
WHERE (("t1"."person_id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."Tag" AS "t2"
WHERE (("t2"."id" = "t1"."tag_id") AND ("t2"."name" = 'red'))))))),
    (NOT EXISTS((SELECT 1
FROM "public"."Tagging" AS "t3"
WHERE (("t3"."person_id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."Tag" AS "t4"
WHERE (("t4"."id" = "t3"."tag_id") AND (NOT ("t4"."name" = 'red')))))))))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
