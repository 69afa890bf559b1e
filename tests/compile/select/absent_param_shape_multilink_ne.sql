SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    CASE WHEN (($1)::text IS NOT NULL) THEN (NOT EXISTS((SELECT 1
FROM "public"."User.friends" AS "t4"
WHERE (("t4"."source" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t5"
WHERE (("t5"."id" = "t4"."target") AND ("t5"."name" = ($1)::text)))))))) ELSE NULL END
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
