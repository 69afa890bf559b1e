SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT ROW(
            'default::User'::text,
            "t1"."id"::uuid,
            "t1"."name"::text
        )::record
    FROM "public"."User.friends" AS "jt"
    INNER JOIN "public"."User" AS "t1"
    ON "t1".id = "jt".target
    WHERE "jt".source = "t0".id
ORDER BY nullif(CASE WHEN (cardinality(array_remove(ARRAY["t1"."email"], NULL)) > 0) THEN array_remove(ARRAY["t1"."email"], NULL) ELSE ARRAY(SELECT "t2"."email" FROM "public"."User" AS "t2"
WHERE (("t2"."name" = 'zz') AND ("t2"."email" IS NOT NULL))) END, ('{}')) ASC NULLS LAST, "t1"."name" ASC)
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
