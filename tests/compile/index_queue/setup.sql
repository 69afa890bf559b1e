-- An interface Doc whose implementors keep a vector index (Clip), an index kept outside
-- (Book) or none (Page); B has a vector index of its own and C extends B without one.
-- The tables as the export writes them.
CREATE EXTENSION vector;
CREATE TABLE "public"."Clip" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "title" text,
    PRIMARY KEY ("id")
);

CREATE TABLE "public"."Book" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "title" text,
    PRIMARY KEY ("id")
);

CREATE TABLE "public"."Page" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "title" text,
    PRIMARY KEY ("id")
);

CREATE TABLE "public"."B" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "title" text,
    PRIMARY KEY ("id")
);

CREATE TABLE "public"."C" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "title" text,
    "extra" text,
    PRIMARY KEY ("id")
);

ALTER TABLE "public"."Clip" ADD COLUMN IF NOT EXISTS "__vector__" vector(3);
ALTER TABLE "public"."B" ADD COLUMN IF NOT EXISTS "__vector_bv__" vector(3);

CREATE INDEX IF NOT EXISTS "Clip__vector__" ON "public"."Clip" USING hnsw ("__vector__" vector_cosine_ops);
CREATE INDEX IF NOT EXISTS "B__vector_bv__" ON "public"."B" USING hnsw ("__vector_bv__" vector_cosine_ops);

INSERT INTO "Clip"(id,title) VALUES ('00000000-0000-0000-0000-0000000000c1','c');
INSERT INTO "Book"(id,title) VALUES ('00000000-0000-0000-0000-0000000000b1','b');
INSERT INTO "Page"(id,title) VALUES ('00000000-0000-0000-0000-0000000000a1','p');
INSERT INTO "B"(id,title) VALUES ('00000000-0000-0000-0000-0000000000d1','x');
INSERT INTO "C"(id,title) VALUES ('00000000-0000-0000-0000-0000000000e1','x');
