SELECT ROW("_f0") AS result, "_f0" AS "u" FROM (SELECT (SELECT (
        'default::User'::text,
        "t0"."id"::uuid,
        "t0"."name"::text
    )
    FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
LIMIT 1) AS "_f0" OFFSET 0) AS _obj
