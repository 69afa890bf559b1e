SELECT (
    'default::Tag'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT min("t1"."color")
FROM "public"."Tag" AS "t1"
WHERE (("t1"."id" = "t0"."id") AND ("t1"."color" IS NOT NULL)))
) AS result
FROM "public"."Tag" AS "t0"
ORDER BY "t0"."name" ASC
