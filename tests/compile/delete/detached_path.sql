DELETE FROM "public"."Post" AS "t0"
WHERE (("t0"."title" = 'Other') AND ("t0"."id" = ANY(ARRAY(SELECT "t2"."id" FROM "public"."Note" AS "t1"
JOIN "public"."Post" AS "t2" ON "t1"."about_id" = "t2"."id"))))
RETURNING (
    'default::Post'::text,
    "t0"."id"::uuid
) AS result
