-- Admin extends User and keeps its rows, with User's columns and its own level,
-- in a table of its own.
CREATE TABLE "public"."Admin" (
    "id" uuid PRIMARY KEY DEFAULT uuidv7(),
    "name" text NOT NULL,
    "email" text UNIQUE,
    "age" int8,
    "address" "public"."Address_t",
    "point" "public"."t_7523445c9ee4c37f",
    "level" int8,
    "best_friend_id" uuid REFERENCES "public"."User" ("id")
);
CREATE TABLE "public"."Admin.friends" (
    "source" uuid NOT NULL REFERENCES "public"."Admin" ("id"),
    "target" uuid NOT NULL REFERENCES "public"."User" ("id"),
    PRIMARY KEY ("source", "target")
);
INSERT INTO "public"."Admin" ("id", "name", "email", "age", "best_friend_id", "level") VALUES
    ('00000000-0000-0000-0000-0000000000d1', 'dee', 'dee@x', 40, '00000000-0000-0000-0000-000000000001', 3);
INSERT INTO "public"."Admin.friends" ("source", "target") VALUES
    ('00000000-0000-0000-0000-0000000000d1', '00000000-0000-0000-0000-000000000002');
