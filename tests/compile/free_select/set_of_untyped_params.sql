SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT v FROM unnest(ARRAY[$1, $2, $1]) AS _set(v) WHERE v IS NOT NULL)) AS v OFFSET 0) AS _scalar
