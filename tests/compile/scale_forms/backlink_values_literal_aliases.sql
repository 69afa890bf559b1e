SELECT (
    'default::Tag'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT coalesce(array_agg("_s"."v"), '{}') FROM unnest(ARRAY(SELECT "t2"."title" FROM "public"."Book.tags" AS "t3"
JOIN "public"."Book" AS "t2" ON "t3"."source" = "t2"."id"
WHERE (("t3"."target" = "t0"."id") AND (("t2"."title" <> '"t1"') AND ("t2"."title" <> '"t2"'))))) AS "_s"("v"))
) AS result
FROM "public"."Tag" AS "t0"
ORDER BY "t0"."name" ASC
