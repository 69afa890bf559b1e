SELECT ROW("_f0", "_f1") AS result, "_f0" AS "posts", "_f1" AS "n" FROM (SELECT (SELECT (
        'default::Post'::text,
        "t0"."id"::uuid,
        "t0"."title"::text
    )
    FROM "public"."Post" AS "t0") AS "_f0", 1 AS "_f1" OFFSET 0) AS _obj
