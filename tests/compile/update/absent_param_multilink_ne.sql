UPDATE "public"."User" AS "t0"
SET "age" = 0
WHERE CASE WHEN (($1)::text IS NOT NULL) THEN (NOT EXISTS((SELECT 1
FROM "public"."User.friends" AS "t1"
WHERE (("t1"."source" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t2"
WHERE (("t2"."id" = "t1"."target") AND ("t2"."name" = ($1)::text)))))))) ELSE NULL END
RETURNING (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
