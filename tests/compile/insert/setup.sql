CREATE TYPE "public"."t_575d3044707575de" AS ("a" int8, "b" text);
CREATE TABLE "public"."Doc" (
    "id" uuid PRIMARY KEY DEFAULT uuidv7(),
    "body" text NOT NULL,
    "pair" "public"."t_575d3044707575de"
);
