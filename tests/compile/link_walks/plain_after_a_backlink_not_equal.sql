SELECT (
    'default::Depot'::text,
    "t0"."id"::uuid,
    "t0"."code"::text
) AS result
FROM "public"."Depot" AS "t0"
WHERE (NOT EXISTS((SELECT 1
FROM "public"."Route" AS "t1"
WHERE (("t1"."base_id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."Route.hubs" AS "t2"
WHERE (("t2"."source" = "t1"."id") AND EXISTS((SELECT 1
FROM "public"."Depot" AS "t3"
WHERE (("t3"."id" = "t2"."target") AND ("t3"."code" = 'D2')))))))))))
ORDER BY "t0"."code" ASC
