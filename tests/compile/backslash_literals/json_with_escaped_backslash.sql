SELECT ROW(v) AS result, v FROM (SELECT E'{"p": "C:\\\\new"}'::jsonb AS v) AS _scalar
