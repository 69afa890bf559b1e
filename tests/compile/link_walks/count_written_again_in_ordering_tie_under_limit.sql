SELECT (
    'default::Customer'::text,
    "t0"."id"::uuid,
    "t0"."email"::text,
    COALESCE("_value0"."v", 0)
) AS result
FROM "public"."Customer" AS "t0"
LEFT JOIN (SELECT "t2"."sender_id" AS "k", count(*) AS "v"
FROM "public"."Shipment" AS "t2"
GROUP BY 1) AS "_value0" ON "_value0"."k" = "t0"."id"
ORDER BY (COALESCE("_value0"."v", 0)) DESC NULLS LAST, "t0"."email" ASC
LIMIT 3
