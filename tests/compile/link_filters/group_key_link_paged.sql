SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid
) AS "result"
FROM (SELECT "t0".*, row_number() OVER (PARTITION BY "t2"."name" ORDER BY "t0"."note" DESC) AS "__rk"
    FROM "public"."Loan" AS "t0"
    LEFT JOIN "public"."Book" AS "t1" ON "t1"."id" = "t0"."book_id"
    LEFT JOIN "public"."Author" AS "t2" ON "t2"."id" = "t1"."author_id") AS "t0"
WHERE "__rk" > 0 AND "__rk" <= 0 + 1
