SELECT ROW("_f0") AS result, "_f0" AS "us" FROM (SELECT ARRAY(SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) FROM "public"."User" AS "t0"
WHERE ("t0"."age" > 1)
ORDER BY "t0"."name" ASC) AS "_f0" OFFSET 0) AS _obj
