SELECT (
    'default::Route'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."Route" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."Route.stops" AS "t1"
WHERE (("t1"."source" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."Depot" AS "t2"
WHERE (("t2"."id" = "t1"."target") AND ("t2"."code" = 'D2')))))))
ORDER BY "t0"."name" ASC
