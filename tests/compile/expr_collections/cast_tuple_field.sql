SELECT ROW(v) AS result, v FROM (SELECT ((($1)::"public"."t_575d3044707575de")."b" || '!') AS v) AS _scalar
