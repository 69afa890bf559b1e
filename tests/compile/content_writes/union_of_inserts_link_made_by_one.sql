WITH
"p" AS (
    INSERT INTO "public"."Post" (
    "id",
    "title",
    "author_id"
    ) VALUES (
    ('00000000-0000-0000-0000-0000000000a9')::uuid,
    'p',
    (SELECT "t1"."id"
FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'ann'))
    )
    RETURNING *
),
"c1" AS (
    INSERT INTO "public"."Comment" (
    "id",
    "title",
    "body",
    "author_id",
    "post_id"
    ) VALUES (
    ('00000000-0000-0000-0000-0000000000c8')::uuid,
    'c1',
    'b',
    (SELECT "t3"."id"
FROM "public"."User" AS "t3"
WHERE ("t3"."name" = 'ann')),
    (SELECT "id" FROM "p")
    )
    RETURNING *
),
"c2" AS (
    INSERT INTO "public"."Comment" (
    "id",
    "title",
    "body",
    "author_id",
    "post_id"
    ) VALUES (
    ('00000000-0000-0000-0000-0000000000c9')::uuid,
    'c2',
    'b',
    (SELECT "t5"."id"
FROM "public"."User" AS "t5"
WHERE ("t5"."name" = 'ann')),
    (SELECT "t6"."id"
FROM "public"."Post" AS "t6"
WHERE ("t6"."title" = 'Hello'))
    )
    RETURNING *
)
SELECT (
    'default::Comment'::text,
    "t7"."id"::uuid,
    (SELECT (
        'default::Post'::text,
        "t8"."id"::uuid,
        "t8"."title"::text
    )
    FROM (SELECT * FROM "public"."Post" AS "_jw" WHERE "_jw"."id" NOT IN (SELECT "id" FROM "p") UNION ALL SELECT * FROM "p") AS "t8"
    WHERE "t7"."post_id" = "t8"."id"),
    (SELECT "t9"."title"
FROM (SELECT * FROM "public"."Post" AS "_jw" WHERE "_jw"."id" NOT IN (SELECT "id" FROM "p") UNION ALL SELECT * FROM "p") AS "t9"
WHERE ("t9"."id" = "t7"."post_id"))
) AS result
FROM (
    SELECT * FROM "c1"
    UNION ALL
    SELECT * FROM "c2"
) AS "t7"
ORDER BY "t7"."title" ASC
