SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT v FROM unnest(ARRAY[($1)::int8, ($2)::int8, ($3)::int8, ($1)::int8]) AS _set(v) WHERE v IS NOT NULL)) AS v OFFSET 0) AS _scalar
