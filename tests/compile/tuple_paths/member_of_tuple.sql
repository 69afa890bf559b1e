SELECT ROW(("t0"."point")."y") AS result
FROM "public"."User" AS "t0"
WHERE (("t0"."point")."y" IS NOT NULL)
