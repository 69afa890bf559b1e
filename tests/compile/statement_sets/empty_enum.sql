SELECT ROW(v) AS result, v FROM (SELECT unnest((NULL)::"public"."Status"[]) AS v) AS _scalar
