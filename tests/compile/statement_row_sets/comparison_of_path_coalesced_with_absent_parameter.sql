SELECT ROW(((COALESCE("t0"."level", ($1)::int4) <> 0) OR FALSE)) AS result
FROM "public"."User" AS "t0"
WHERE (((COALESCE("t0"."level", ($1)::int4) <> 0) OR FALSE) IS NOT NULL)
ORDER BY "t0"."name" ASC
