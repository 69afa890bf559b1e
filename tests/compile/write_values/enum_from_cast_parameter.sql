UPDATE "public"."Item" AS "t0"
SET "mood" = (($1)::text)::"public"."Mood", "moods" = ARRAY[($1)::"public"."Mood", 'happy'::"public"."Mood"]
RETURNING (
    'default::Item'::text,
    "t0"."id"::uuid
) AS result
