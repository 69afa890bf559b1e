SELECT (
    'default::Post'::text,
    "t0"."id"::uuid
) AS "result"
FROM (SELECT "t0".*, row_number() OVER (PARTITION BY ((-(-1)))::int8 ORDER BY "t0"."title" ASC) AS "__rk"
    FROM "public"."Post" AS "t0") AS "t0"
WHERE "__rk" > 0 AND "__rk" <= 0 + 1
