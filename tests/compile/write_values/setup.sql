-- One object type with a property of each kind a write converts into: a small
-- integer, a text with a length check, a JSON document, a key, a date, a time,
-- an enum, a decimal, and arrays of several of them.
DO $$ BEGIN CREATE TYPE "public"."Mood" AS ENUM ('happy', 'sad'); EXCEPTION WHEN duplicate_object THEN NULL; END $$;

CREATE TABLE "public"."Item" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "name" text NOT NULL,
    "small" int2,
    "code" text,
    "doc" jsonb,
    "ref" uuid,
    "day" date,
    "at" timestamptz,
    "mood" "public"."Mood",
    "tags" text[],
    "nums" int2[],
    "days" date[],
    "refs" uuid[],
    "moods" "public"."Mood"[],
    "price" numeric,
    PRIMARY KEY ("id")
);


ALTER TABLE "public"."Item" ADD CONSTRAINT "Item_code_bdadaa52_check" CHECK (char_length("code") <= 5);

INSERT INTO "public"."Item" ("id", "name", "small", "code", "doc", "ref", "day", "at", "mood", "tags", "nums", "days", "refs", "moods", "price") VALUES
    ('00000000-0000-0000-0000-000000000001', 'one', 1, 'a', '{"k": 1}', '00000000-0000-0000-0000-0000000000ff', '2024-01-02', '2024-01-02T03:04:05Z', 'happy', '{x,y}', '{1,2}', '{2024-01-02}', '{00000000-0000-0000-0000-0000000000ff}', '{happy}', 1.25),
    ('00000000-0000-0000-0000-000000000002', 'two', 32767, 'bb', NULL, NULL, NULL, NULL, 'sad', '{}', NULL, NULL, NULL, NULL, 2.5);

-- A type whose array is required: a value with an element missing is none,
-- refused there as the empty set is.
CREATE TABLE "public"."Tray" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "name" text NOT NULL,
    "slots" int8[] NOT NULL,
    PRIMARY KEY ("id")
);
