SELECT v AS result, v FROM (SELECT ($1)::"public"."Point_t" AS v) AS _raw WHERE v IS DISTINCT FROM NULL
