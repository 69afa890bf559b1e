SELECT (
    'default::Tag'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT count(*)
FROM "public"."Book.tags" AS "t3"
WHERE ("t3"."target" = "t0"."id"))
) AS result
FROM "public"."Tag" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."Book.tags" AS "t5"
WHERE (("t5"."target" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."Book" AS "t4"
WHERE ("t4"."id" = "t5"."source"))))))
ORDER BY "t0"."name" ASC
