-- The schema's enum types, as the DDL export names them.
CREATE TYPE "public"."Color" AS ENUM ('Red', 'Green');
CREATE TYPE "public"."Mo""od" AS ENUM ('Happy');
CREATE SCHEMA "shop";
CREATE TYPE "shop"."Color" AS ENUM ('Blue');
