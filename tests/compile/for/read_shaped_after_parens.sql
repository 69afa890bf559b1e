SELECT "_body".result
FROM (VALUES ('ann'::text), ('bob'::text)) AS "_for_x"("v")
CROSS JOIN LATERAL (
    WITH
    "_nested_dml_0" AS (
        SELECT * FROM "public"."User" AS "t1"
    WHERE ("t1"."name" = "_for_x"."v")
    )
    SELECT (
        'default::User'::text,
        "t0"."id"::uuid,
        "t0"."name"::text
    ) AS result
    FROM "_nested_dml_0" AS "t0"
) AS "_body"
