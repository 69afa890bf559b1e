-- One object with every property and one with only its name: the standard
-- library's functions over values that are there and over missing ones.
CREATE TABLE "public"."Sample" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "name" text NOT NULL,
    "day" date,
    "text" text,
    "sep" text,
    "word" text,
    "tags" text[],
    "nums" int8[],
    "n" int8,
    PRIMARY KEY ("id")
);

INSERT INTO "public"."Sample" ("id", "name", "day", "text", "sep", "word", "tags", "nums", "n") VALUES
    ('00000000-0000-0000-0000-000000000001', 'full', '2024-01-31', 'a,b', ',', '', '{x,y}', '{10,20,10}', 1),
    ('00000000-0000-0000-0000-000000000002', 'bare', NULL, NULL, NULL, NULL, NULL, NULL, NULL);
