SELECT (
    'default::Shipment'::text,
    "t0"."id"::uuid,
    "t0"."code"::text,
    (((("t0"."day")::int8 - 10))::int8 / (7) - (((("t0"."day")::int8 - 10)) % (7) < 0)::int4)
) AS result
FROM "public"."Shipment" AS "t0"
WHERE ((((((("t0"."day")::int8 + 3))::int8 / (7) - (((("t0"."day")::int8 + 3)) % (7) < 0)::int4) % 5) = ((("t0"."day")::int8 - 1) % 7)) OR ("t0"."day" > 20))
ORDER BY "t0"."code" ASC
