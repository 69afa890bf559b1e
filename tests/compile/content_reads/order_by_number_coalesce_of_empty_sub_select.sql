SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
ORDER BY nullif(CASE WHEN (cardinality(array_remove(ARRAY["t0"."age"], NULL)) > 0) THEN array_remove(ARRAY["t0"."age"], NULL) ELSE ARRAY(SELECT "t1"."age" FROM "public"."User" AS "t1"
WHERE (("t1"."name" = 'zz') AND ("t1"."age" IS NOT NULL))) END, ('{}')) ASC NULLS LAST, "t0"."name" ASC
