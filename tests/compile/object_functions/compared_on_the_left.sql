SELECT (
    'default::Order'::text,
    "t0"."id"::uuid,
    "t0"."qty"::int8
) AS result
FROM "public"."Order" AS "t0"
WHERE ((SELECT "t1"."id"
FROM "public"."get_user"(($1)::uuid) AS "t1") <> "t0"."owner_id")
