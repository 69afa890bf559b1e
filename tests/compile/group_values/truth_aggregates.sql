SELECT (
    NULL::text,
    ("t0"."age" > 26),
    coalesce(bool_or("t0"."active"), (false)),
    coalesce(bool_and("t0"."active"), (true)),
    bool_or("t0"."active"),
    bool_and("t0"."active")
) AS "result"
FROM "public"."User" AS "t0"
GROUP BY ("t0"."age" > 26)
ORDER BY ("t0"."age" > 26) ASC NULLS LAST
