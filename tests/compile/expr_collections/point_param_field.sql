SELECT ROW(v) AS result, v FROM (SELECT (($1)::"public"."Point_t")."y" AS v) AS _scalar
