SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text,
    ARRAY(SELECT ("t1"."id" = ANY(ARRAY(SELECT v FROM unnest(($1)::uuid[]) AS _a(v) WHERE v IS DISTINCT FROM NULL))) FROM "public"."User" AS "t1")
) AS result
FROM "public"."Post" AS "t0"
ORDER BY "t0"."title" ASC
