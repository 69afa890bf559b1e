SELECT ROW(v) AS result, v FROM (SELECT unnest(CASE WHEN (cardinality(($1)::int8[]) > 0) THEN ($1)::int8[] ELSE array_remove(ARRAY[3], NULL) END) AS v) AS _scalar
