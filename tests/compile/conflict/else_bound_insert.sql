WITH
"nb" AS (
    INSERT INTO "public"."User" (
    "name"
    ) VALUES (
    'nb'
    )
    RETURNING *
)
INSERT INTO "public"."User" ("name", "email") VALUES ('x', 'ann@x') ON CONFLICT ("email") DO UPDATE SET "best_friend_id" = (SELECT "id" FROM "nb")
RETURNING (
    'default::User'::text,
    "id"::uuid
) AS result
