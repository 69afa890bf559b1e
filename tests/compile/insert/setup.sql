CREATE TABLE "public"."Doc" (
    "id" uuid PRIMARY KEY DEFAULT uuidv7(),
    "body" text NOT NULL,
    "__search_local__" tsvector
);
