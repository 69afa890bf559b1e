SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT "email" FROM (
    SELECT 'default::User'::text AS "__type__", * FROM "public"."adults"() AS "t0"
WHERE ("t0"."name" = 'ann')
) AS "_rows")) AS v) AS _scalar
