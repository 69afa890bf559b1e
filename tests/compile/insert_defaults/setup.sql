ALTER TABLE "public"."User" ADD COLUMN "nick" text;
CREATE TABLE "public"."Note" (
    "id" uuid PRIMARY KEY DEFAULT uuidv7(),
    "title" text,
    "slug" text,
    "tail" text,
    "key" text,
    "level" int8 DEFAULT 0
);
