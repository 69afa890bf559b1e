-- The tables the writer's server tests read, written by hand as the DDL export
-- lays a schema out: one table per type in its module's schema, keys `id uuid`
-- defaulting to uuidv7(), single links as "{link}_id" columns, multi-links in
-- junction tables "{Type}.{link}" keyed by (source, target), a subtype with a
-- table (and junction) of its own.
--
--   module default { scalar type Color extending enum<Red, Green, Blue>;
--     type User { name: str; email: str; age: int64; color: Color; colors: array<Color>;
--                 tags: array<str>; data: json; best_friend: User;
--                 multi friends: User { since: int64 } }
--     type Admin extending User { level: int64 }
--     type Post { title: str; author: User; search index on title (weight A), in PostgreSQL }
--     function users_named(n: str) -> set of User }
--   module shop { type Product { name: str; price: decimal; owner: default::User } }
CREATE TYPE "public"."Color" AS ENUM ('Red', 'Green', 'Blue');

CREATE TABLE "public"."User" (
    "id" uuid PRIMARY KEY DEFAULT uuidv7(),
    "name" text NOT NULL,
    "email" text NOT NULL,
    "age" int8,
    "color" "public"."Color",
    "colors" "public"."Color"[],
    "tags" text[],
    "data" jsonb,
    "best_friend_id" uuid
);
CREATE TABLE "public"."User.friends" (
    "source" uuid NOT NULL,
    "target" uuid NOT NULL,
    "since" int8,
    PRIMARY KEY ("source", "target")
);
CREATE TABLE "public"."Admin" (
    "id" uuid PRIMARY KEY DEFAULT uuidv7(),
    "name" text NOT NULL,
    "email" text NOT NULL,
    "age" int8,
    "color" "public"."Color",
    "colors" "public"."Color"[],
    "tags" text[],
    "data" jsonb,
    "best_friend_id" uuid,
    "level" int8
);
CREATE TABLE "public"."Admin.friends" (
    "source" uuid NOT NULL,
    "target" uuid NOT NULL,
    "since" int8,
    PRIMARY KEY ("source", "target")
);
CREATE TABLE "public"."Post" (
    "id" uuid PRIMARY KEY DEFAULT uuidv7(),
    "title" text NOT NULL,
    "author_id" uuid
);
ALTER TABLE "public"."Post" ADD COLUMN IF NOT EXISTS "__search__" tsvector GENERATED ALWAYS AS (setweight(to_tsvector('english', coalesce("title", '')), 'A')) STORED;
CREATE SCHEMA "shop";
CREATE TABLE "shop"."Product" (
    "id" uuid PRIMARY KEY DEFAULT uuidv7(),
    "name" text NOT NULL,
    "price" numeric,
    "owner_id" uuid
);
CREATE FUNCTION "public"."users_named"(n text) RETURNS SETOF "public"."User"
    LANGUAGE sql STABLE AS $$ SELECT * FROM "public"."User" WHERE "name" = n $$;

INSERT INTO "public"."User" ("id", "name", "email", "age", "color", "colors", "tags", "data", "best_friend_id") VALUES
    ('00000000-0000-0000-0000-000000000001', 'alice', 'alice@example.com', 30, 'Red', '{Red,Blue}', '{a,b}',
     '{"k": 1, "list": [10, 20]}', '00000000-0000-0000-0000-000000000002'),
    ('00000000-0000-0000-0000-000000000002', 'bob', 'bob@example.com', 25, 'Green', '{}', '{}', NULL, NULL);
-- carol takes the key's default.
INSERT INTO "public"."User" ("name", "email") VALUES ('carol', 'carol@example.com');
INSERT INTO "public"."Admin" ("id", "name", "email", "age", "color", "level") VALUES
    ('00000000-0000-0000-0000-00000000000a', 'dave', 'dave@example.com', 40, 'Blue', 3);

INSERT INTO "public"."User.friends" ("source", "target", "since") VALUES
    ('00000000-0000-0000-0000-000000000001', '00000000-0000-0000-0000-000000000002', 2020),
    ('00000000-0000-0000-0000-000000000002', '00000000-0000-0000-0000-000000000001', 2019);
INSERT INTO "public"."User.friends" ("source", "target", "since")
    SELECT '00000000-0000-0000-0000-000000000001', "id", 2021 FROM "public"."User" WHERE "name" = 'carol';
INSERT INTO "public"."Admin.friends" ("source", "target", "since") VALUES
    ('00000000-0000-0000-0000-00000000000a', '00000000-0000-0000-0000-000000000001', 2018);

INSERT INTO "public"."Post" ("title", "author_id") VALUES
    ('Hello', '00000000-0000-0000-0000-000000000001'),
    ('World', '00000000-0000-0000-0000-000000000001'),
    ('Bobs', '00000000-0000-0000-0000-000000000002');
INSERT INTO "shop"."Product" ("name", "price", "owner_id") VALUES
    ('Widget', 9.99, '00000000-0000-0000-0000-000000000001');
