SELECT (
    'default::Tag'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    "_value0"."v"
) AS result
FROM "public"."Tag" AS "t0"
CROSS JOIN LATERAL (SELECT (SELECT count("_s"."v") FROM unnest(ARRAY(SELECT "t2"."id" FROM "public"."Book.tags" AS "t3"
JOIN "public"."Book" AS "t2" ON "t3"."source" = "t2"."id"
WHERE (("t3"."target" = "t0"."id") AND (("t2"."title" <> '"t1"') AND ("t2"."title" <> '"t2"'))))) AS "_s"("v")) AS "v" OFFSET 0) AS "_value0"
ORDER BY ("_value0"."v") DESC NULLS LAST, "t0"."name" ASC
