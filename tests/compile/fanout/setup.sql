-- Named is an interface without a table of its own; Employee extends Person and
-- keeps its rows (with Person's columns) in a table of its own.
CREATE TABLE "public"."Pet" ("id" uuid PRIMARY KEY, "name" text NOT NULL);
CREATE TABLE "public"."Person" (
    "id" uuid PRIMARY KEY, "name" text NOT NULL, "pet_id" uuid REFERENCES "public"."Pet" ("id"));
CREATE TABLE "public"."Employee" (
    "id" uuid PRIMARY KEY, "name" text NOT NULL, "salary" int8 NOT NULL,
    "pet_id" uuid REFERENCES "public"."Pet" ("id"));
CREATE TABLE "public"."Team" ("id" uuid PRIMARY KEY, "title" text NOT NULL);
CREATE TABLE "public"."Team.members" ("source" uuid NOT NULL, "target" uuid NOT NULL);
CREATE TABLE "public"."Employee.members" ("source" uuid NOT NULL, "target" uuid NOT NULL);

INSERT INTO "public"."Pet" VALUES ('00000000-0000-0000-0000-0000000000b1', 'rex');
INSERT INTO "public"."Person" VALUES ('00000000-0000-0000-0000-0000000000a1', 'ann', '00000000-0000-0000-0000-0000000000b1');
INSERT INTO "public"."Employee" VALUES ('00000000-0000-0000-0000-0000000000e1', 'eve', 100, NULL);
INSERT INTO "public"."Team" VALUES ('00000000-0000-0000-0000-0000000000c1', 'core');
INSERT INTO "public"."Team.members" VALUES
    ('00000000-0000-0000-0000-0000000000c1', '00000000-0000-0000-0000-0000000000a1'),
    ('00000000-0000-0000-0000-0000000000c1', '00000000-0000-0000-0000-0000000000e1');
