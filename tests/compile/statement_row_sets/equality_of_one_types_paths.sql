SELECT ROW(("t0"."age" = "t0"."level")) AS result
FROM "public"."User" AS "t0"
WHERE (("t0"."age" IS NOT NULL) AND (("t0"."age" = "t0"."level") IS NOT NULL))
