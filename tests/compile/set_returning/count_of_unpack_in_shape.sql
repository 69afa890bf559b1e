SELECT (
    'default::Item'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT coalesce(count("_s"."v"), NULL) FROM unnest("t0"."xs") AS "_s"("v"))
) AS result
FROM "public"."Item" AS "t0"
ORDER BY "t0"."name" ASC
