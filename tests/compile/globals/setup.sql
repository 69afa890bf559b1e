-- The enum a global is typed with, as the DDL export would create it.
CREATE TYPE "public"."Mood" AS ENUM ('calm', 'busy');
