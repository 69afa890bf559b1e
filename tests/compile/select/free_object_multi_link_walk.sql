SELECT ROW("_f0") AS result, "_f0" AS "friends" FROM (SELECT ARRAY(SELECT (
    'default::User'::text,
    "t1"."id"::uuid,
    "t1"."name"::text
) FROM "public"."User" AS "t0"
JOIN "public"."User.friends" AS "t2" ON "t2"."source" = "t0"."id"
JOIN "public"."User" AS "t1" ON "t1"."id" = "t2"."target") AS "_f0" OFFSET 0) AS _obj
