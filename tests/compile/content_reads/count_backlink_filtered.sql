SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT count("_s"."v") FROM unnest(ARRAY(SELECT "t2"."id" FROM "public"."Post" AS "t2"
WHERE (("t2"."author_id" = "t0"."id") AND ("t2"."views" > 5)))) AS "_s"("v"))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
