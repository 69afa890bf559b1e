CREATE TYPE "public"."t_575d3044707575de" AS ("a" int8, "b" text);
CREATE TABLE "public"."Doc" (
    "id" uuid PRIMARY KEY DEFAULT uuidv7(),
    "body" text NOT NULL,
    "pair" "public"."t_575d3044707575de"
);
CREATE TABLE "public"."User.mentor" (
    "source" uuid NOT NULL REFERENCES "public"."User" ("id"),
    "target" uuid NOT NULL REFERENCES "public"."User" ("id"),
    "since" int8,
    PRIMARY KEY ("source")
);
