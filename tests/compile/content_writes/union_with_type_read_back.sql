WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."User" (
    "name"
    ) VALUES (
    'bb'
    )
    RETURNING *
),
"_nested_dml_1" AS (
    INSERT INTO "public"."User" ("id", "name", "best_friend_id") SELECT ('00000000-0000-0000-0000-0000000000e2')::uuid, 'b', "_nested_dml_0"."id" FROM "_nested_dml_0"
    RETURNING *
)
SELECT (
    'default::User'::text,
    "t2"."id"::uuid,
    "t2"."name"::text,
    (SELECT "t3"."name"
FROM (SELECT * FROM "public"."User" AS "_jw" WHERE "_jw"."id" NOT IN (SELECT "id" FROM "_nested_dml_0") UNION ALL SELECT * FROM "_nested_dml_0") AS "t3"
WHERE ("t3"."id" = "t2"."best_friend_id"))
) AS result
FROM (
    SELECT * FROM "public"."User"
    UNION ALL
    SELECT * FROM "_nested_dml_1"
) AS "t2"
ORDER BY "t2"."name" ASC
