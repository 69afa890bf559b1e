-- Tags linked through a junction type: the link's own junction table carries
-- its link properties.
CREATE TABLE "public"."Tag" ("id" uuid PRIMARY KEY DEFAULT uuidv7(), "name" text NOT NULL);
CREATE TABLE "public"."User.tags" (
    "source" uuid NOT NULL REFERENCES "public"."User" ("id"),
    "target" uuid NOT NULL REFERENCES "public"."Tag" ("id"),
    "weight" int8,
    "stamp" int8,
    PRIMARY KEY ("source", "target")
);
INSERT INTO "public"."Tag" ("id", "name") VALUES
    ('00000000-0000-0000-0000-0000000000f1', 'red'),
    ('00000000-0000-0000-0000-0000000000f2', 'blue');
INSERT INTO "public"."User.tags" ("source", "target", "weight") VALUES
    ('00000000-0000-0000-0000-000000000001', '00000000-0000-0000-0000-0000000000f1', 5);
