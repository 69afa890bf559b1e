SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ((SELECT stddev_pop(v) FROM (SELECT "t0"."age" UNION ALL SELECT (2 * "t0"."age")) AS _set(v)))::float8,
    (SELECT (var_pop("t2"."age"))::float8
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t1"."id" = "t0"."id") AND ("t2"."age" IS NOT NULL)))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
