UPDATE "public"."User" AS "t0"
SET "age" = 0
WHERE CASE WHEN (($1)::text IS NOT NULL) THEN (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t1"
WHERE (("t1"."best_friend_id" = "t0"."id") AND ("t1"."name" = ($1)::text))))) ELSE NULL END
RETURNING (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
