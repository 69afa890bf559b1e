SELECT v AS result, v FROM (SELECT ($1)::"public"."t_575d3044707575de" AS v) AS _raw
