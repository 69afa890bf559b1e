-- A through type with a table of its own (Tagging) keeps the pairs in the
-- "{link}_id" columns of its links; a junction type (Friendship, Mentorship)
-- adds its properties to the link's own junction table (source, target).
CREATE TABLE "public"."User" ("id" uuid PRIMARY KEY, "name" text NOT NULL);
CREATE TABLE "public"."Tag" ("id" uuid PRIMARY KEY, "name" text NOT NULL);
CREATE TABLE "public"."Tagging" (
    "id" uuid PRIMARY KEY DEFAULT uuidv7(), "weight" int8 NOT NULL,
    "person_id" uuid NOT NULL REFERENCES "public"."User" ("id"),
    "tag_id" uuid NOT NULL REFERENCES "public"."Tag" ("id"));
CREATE TABLE "public"."User.friends" ("source" uuid NOT NULL, "target" uuid NOT NULL, "since" int8);
CREATE TABLE "public"."User.mentor" ("source" uuid NOT NULL, "target" uuid NOT NULL, "since" int8);
CREATE TABLE "public"."Loner" ("id" uuid PRIMARY KEY);

INSERT INTO "public"."User" VALUES
    ('00000000-0000-0000-0000-000000000001', 'ann'),
    ('00000000-0000-0000-0000-000000000002', 'bob');
INSERT INTO "public"."Tag" VALUES
    ('00000000-0000-0000-0000-0000000000f1', 'red'),
    ('00000000-0000-0000-0000-0000000000f2', 'blue');
INSERT INTO "public"."Tagging" ("weight", "person_id", "tag_id") VALUES
    (5, '00000000-0000-0000-0000-000000000001', '00000000-0000-0000-0000-0000000000f1'),
    (7, '00000000-0000-0000-0000-000000000001', '00000000-0000-0000-0000-0000000000f2');
INSERT INTO "public"."User.friends" VALUES
    ('00000000-0000-0000-0000-000000000001', '00000000-0000-0000-0000-000000000002', 2020);
INSERT INTO "public"."User.mentor" VALUES
    ('00000000-0000-0000-0000-000000000002', '00000000-0000-0000-0000-000000000001', 2021);
