SELECT ROW("t0"."k", "t0"."pt") AS result
FROM "public"."T" AS "t0"
WHERE ("t0"."pt" IS DISTINCT FROM NULL)
