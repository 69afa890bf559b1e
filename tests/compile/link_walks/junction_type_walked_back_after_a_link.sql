SELECT (
    'default::Customer'::text,
    "t0"."id"::uuid,
    "t0"."email"::text
) AS result
FROM "public"."Customer" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."Route.stops" AS "t1"
WHERE (("t1"."target" = "t0"."home_depot_id") AND EXISTS((SELECT 1
FROM "public"."Route" AS "t2"
WHERE (("t2"."id" = "t1"."source") AND (($1)::text = "t2"."name")))))))
ORDER BY "t0"."email" ASC
