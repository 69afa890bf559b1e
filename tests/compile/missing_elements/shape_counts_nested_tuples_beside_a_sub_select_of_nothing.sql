SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT count(ROW(ROW((-3), "t1"."age"), 'x'))
FROM "public"."User" AS "t1"
WHERE (("t1"."name" = 'cy') AND ("t1"."age" IS NOT NULL))),
    EXISTS((SELECT ROW("t2"."age", 1)
FROM "public"."User" AS "t2"
WHERE (("t2"."name" = 'cy') AND ("t2"."age" IS NOT NULL))))
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
