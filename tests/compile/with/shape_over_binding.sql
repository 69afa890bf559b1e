WITH
"u" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'bob')
)
SELECT ROW("_f0") AS result, "_f0" AS "x" FROM (SELECT (SELECT (
        'default::User'::text,
        "t1"."id"::uuid,
        "t1"."name"::text
    )
    FROM "u" AS "t1") AS "_f0" OFFSET 0) AS _obj
