SELECT ROW(v) AS result, v FROM (SELECT "_zorva"."re_match_all"('a(.)', 'xyz') AS v) AS _scalar WHERE v IS NOT NULL
UNION ALL
SELECT ROW(v) AS result, v FROM (SELECT CASE WHEN (NOT EXISTS (SELECT "_zorva"."re_match_all"('a(.)', 'xyz'))) THEN ARRAY['z'] END AS v OFFSET 0) AS _scalar WHERE v IS NOT NULL
