UPDATE "public"."Item" AS "t0"
SET "mood" = (($1)::text)::"public"."Mood", "moods" = CASE WHEN (($1)::"public"."Mood" IS NOT NULL) THEN ARRAY[($1)::"public"."Mood", 'happy'::"public"."Mood"] ELSE NULL END
RETURNING (
    'default::Item'::text,
    "t0"."id"::uuid
) AS result
