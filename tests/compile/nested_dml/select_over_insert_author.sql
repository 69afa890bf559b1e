WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."User" (
    "id",
    "name"
    ) VALUES (
    ('00000000-0000-0000-0000-0000000000e2')::uuid,
    'zed'
    )
    RETURNING *
),
"_dml" AS (
    INSERT INTO "public"."Post" ("id", "title", "author_id") SELECT ('00000000-0000-0000-0000-0000000000d2')::uuid, 'x', "_nested_dml_0"."id" FROM "_nested_dml_0"
    RETURNING *
)
SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text,
    (SELECT (
        'default::User'::text,
        "t3"."id"::uuid,
        "t3"."name"::text
    )
    FROM "_nested_dml_0" AS "t3"
    WHERE "t0"."author_id" = "t3"."id")
) AS result
FROM "_dml" AS "t0"
