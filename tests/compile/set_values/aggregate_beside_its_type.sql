SELECT ROW(("t0"."name" || ((SELECT count(*) FROM (SELECT ROW() AS result
FROM "public"."User.friends" AS "t1"
WHERE ("t1"."source" = "t0"."id")) _agg))::text)) AS result
FROM "public"."User" AS "t0"
WHERE (("t0"."name" || ((SELECT count(*) FROM (SELECT ROW() AS result
FROM "public"."User.friends" AS "t1"
WHERE ("t1"."source" = "t0"."id")) _agg))::text) IS NOT NULL)
