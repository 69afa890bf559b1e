SELECT "_body".result
FROM (
    SELECT "v" FROM (
SELECT ROW(v) AS result, v FROM (SELECT ($1)::text AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
    ) AS _src
    WHERE "v" IS DISTINCT FROM NULL
) AS "_for_n"
CROSS JOIN LATERAL (
    SELECT ROW(v) AS result, v FROM (SELECT ("_for_n"."v" || '!') AS v) AS _scalar
) AS "_body"
