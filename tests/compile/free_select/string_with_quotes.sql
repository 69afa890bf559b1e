SELECT ROW(v) AS result, v FROM (SELECT 'it''s "quoted"' AS v) AS _scalar
