SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT count(*) FROM (SELECT ROW() AS result
FROM "public"."Tagging" AS "t1"
WHERE ("t1"."person_id" = "t0"."id")) _agg)
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
