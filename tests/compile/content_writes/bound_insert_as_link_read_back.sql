WITH
"p" AS (
    INSERT INTO "public"."Post" (
    "title",
    "author_id"
    ) VALUES (
    'p',
    (SELECT "t1"."id"
FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'ann'))
    )
    RETURNING *
),
"c" AS (
    INSERT INTO "public"."Comment" (
    "title",
    "body",
    "author_id",
    "post_id"
    ) VALUES (
    'c',
    'b',
    (SELECT "t3"."id"
FROM "public"."User" AS "t3"
WHERE ("t3"."name" = 'ann')),
    (SELECT "id" FROM "p")
    )
    RETURNING *
)
SELECT ROW("_f0", "_f1", "_f2", "_f3") AS result, "_f0" AS "t", "_f1" AS "v", "_f2" AS "n", "_f3" AS "same" FROM (SELECT (SELECT "t5"."title"
FROM "c" AS "t4"
JOIN "p" AS "t5" ON "t4"."post_id" = "t5"."id") AS "_f0", (SELECT "t7"."views"
FROM "c" AS "t6"
JOIN "p" AS "t7" ON "t6"."post_id" = "t7"."id") AS "_f1", (SELECT count(*)
FROM "c" AS "t8"
JOIN "p" AS "t9" ON "t8"."post_id" = "t9"."id") AS "_f2", ((SELECT "t11"."id"
FROM "c" AS "t10"
JOIN "p" AS "t11" ON "t10"."post_id" = "t11"."id") = (SELECT "t12"."id"
FROM "p" AS "t12")) AS "_f3" OFFSET 0) AS _obj
