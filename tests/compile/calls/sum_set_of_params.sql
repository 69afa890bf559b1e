SELECT ROW(v) AS result, v FROM (SELECT (SELECT sum(v)::int8 FROM (SELECT unnest(ARRAY[($1)::int8, ($2)::int8, ($3)::int8])) AS _set(v)) AS v) AS _scalar
