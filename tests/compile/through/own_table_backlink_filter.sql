SELECT (
    'default::Tag'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."Tag" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."Tagging" AS "t2"
WHERE (("t2"."tag_id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t1"
WHERE (("t1"."id" = "t2"."person_id") AND ("t1"."name" = 'ann')))))))
ORDER BY "t0"."name" ASC
