SELECT ROW(v) AS result, v FROM (SELECT unnest(array_remove(($1)::"public"."Address_t"[], NULL)) AS v) AS _scalar
