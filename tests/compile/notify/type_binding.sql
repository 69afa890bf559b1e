WITH
"u" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
)
SELECT ROW(v) AS result, v FROM (SELECT pg_notify('user_events', ((SELECT "id" FROM "u"))::text) AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
