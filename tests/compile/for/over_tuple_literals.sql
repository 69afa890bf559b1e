SELECT "_body".result
FROM (SELECT "v" FROM (VALUES (jsonb_build_array(1, 'ann')::jsonb), (jsonb_build_array(2, 'bob')::jsonb), (jsonb_build_array(3, 'dan')::jsonb)) AS "_vals"("v")
WHERE "v" IS DISTINCT FROM NULL) AS "_for_x"
CROSS JOIN LATERAL (
    SELECT (
        'default::User'::text,
        "t0"."id"::uuid,
        "t0"."name"::text,
        ((("_for_x"."v"->0) #>> '{}')::int8 * 10)
    ) AS result
    FROM "public"."User" AS "t0"
    WHERE ("t0"."name" = (("_for_x"."v"->1) #>> '{}'))
) AS "_body"
