SELECT (
    'default::User'::text,
    "t0"."id"::uuid
) AS "result"
FROM (SELECT "t0".*, row_number() OVER (PARTITION BY ("t0"."email" IS NOT NULL) ORDER BY "t0"."name" ASC) AS "__rk"
    FROM "public"."User" AS "t0") AS "t0"
WHERE "__rk" > 0 AND "__rk" <= 0 + 1
