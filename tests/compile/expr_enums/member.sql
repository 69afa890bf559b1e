SELECT ROW(v::text) AS result, v FROM (SELECT 'Red'::"public"."Color" AS v) AS _scalar
