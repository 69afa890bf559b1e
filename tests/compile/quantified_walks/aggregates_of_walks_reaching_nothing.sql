SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    CASE WHEN ((SELECT max("t2"."age")
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t1"."id" = "t0"."id") AND ("t2"."age" IS NOT NULL))) IS NOT NULL) THEN ROW(CASE WHEN ((SELECT max("t2"."age")
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t1"."id" = "t0"."id") AND ("t2"."age" IS NOT NULL))) IS NOT NULL) THEN ARRAY[(SELECT max("t2"."age")
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t1"."id" = "t0"."id") AND ("t2"."age" IS NOT NULL)))] ELSE NULL END, 1) ELSE NULL END,
    ROW(coalesce((SELECT coalesce(sum("t5"."age")::int8, (0))
FROM "public"."User" AS "t4"
JOIN "public"."User.friends" AS "t6" ON "t6"."source" = "t4"."id"
JOIN "public"."User" AS "t5" ON "t5"."id" = "t6"."target"
WHERE (("t4"."id" = "t0"."id") AND ("t5"."age" IS NOT NULL))), (0)), (SELECT count("t8"."age")
FROM "public"."User" AS "t7"
JOIN "public"."User.friends" AS "t9" ON "t9"."source" = "t7"."id"
JOIN "public"."User" AS "t8" ON "t8"."id" = "t9"."target"
WHERE (("t7"."id" = "t0"."id") AND ("t8"."age" IS NOT NULL))))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
