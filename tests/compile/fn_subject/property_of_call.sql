SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT "name" FROM (
    SELECT 'default::User'::text AS "__type__", * FROM "public"."older"(29) AS "t0"
) AS "_rows")) AS v) AS _scalar
