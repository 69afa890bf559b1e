SELECT (
    'default::Item'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT coalesce(sum("_s"."v")::int8, 0) FROM unnest(ARRAY(SELECT unnest(ARRAY(SELECT v FROM generate_series(lower(int8range(1, 4)), upper(int8range(1, 4))) AS s(v) WHERE v <@ int8range(1, 4))))) AS "_s"("v"))
) AS result
FROM "public"."Item" AS "t0"
ORDER BY "t0"."name" ASC
