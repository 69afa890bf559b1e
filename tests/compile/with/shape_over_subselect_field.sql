SELECT ROW("_f0") AS result, "_f0" AS "b" FROM (SELECT ARRAY(SELECT (
    'default::User'::text,
    "t1"."id"::uuid,
    "t1"."name"::text
) FROM "public"."User" AS "t0"
JOIN "public"."User" AS "t1" ON "t0"."best_friend_id" = "t1"."id"
WHERE ("t0"."name" = 'ann')) AS "_f0" OFFSET 0) AS _obj
