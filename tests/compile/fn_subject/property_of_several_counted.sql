SELECT ROW("_f0", "_f1") AS result, "_f0" AS "n", "_f1" AS "names" FROM (SELECT (SELECT count("_s"."v") FROM unnest(ARRAY(SELECT "name" FROM (
    SELECT 'default::User'::text AS "__type__", * FROM "public"."older"(1) AS "t0"
) AS "_rows")) AS "_s"("v")) AS "_f0", ARRAY(SELECT "name" FROM (
    SELECT 'default::User'::text AS "__type__", * FROM "public"."older"(1) AS "t1"
) AS "_rows") AS "_f1") AS _obj
