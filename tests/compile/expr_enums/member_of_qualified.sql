SELECT ROW(v::text) AS result, v FROM (SELECT 'Blue'::"shop"."Color" AS v) AS _scalar
