SELECT (
    'default::Order'::text,
    "t0"."id"::uuid,
    "t0"."order"::text,
    CASE WHEN "t1"."id" IS NULL THEN NULL ELSE (
        'default::Order'::text,
        "t1"."id"::uuid,
        "t1"."order"::text
    ) END,
    ARRAY(SELECT ROW(
            'default::Order'::text,
            "t2"."id"::uuid,
            "t2"."order"::text
        )::record
    FROM "public"."Order.set" AS "jt"
    INNER JOIN "public"."Order" AS "t2"
    ON "t2".id = "jt".target
    WHERE "jt".source = "t0".id
ORDER BY "t2"."order" DESC
LIMIT 1)
) AS result
FROM "public"."Order" AS "t0"
LEFT JOIN "public"."Order" AS "t1" ON ("t1"."id" = "t0"."by_id")
ORDER BY "t0"."order" ASC
