-- The schema's functions as the DDL export would create them.
CREATE FUNCTION "public"."adults"()
RETURNS TABLE("id" uuid, "name" text, "email" text, "age" int8, "best_friend_id" uuid)
LANGUAGE SQL STABLE
AS $$ SELECT u."id", u."name", u."email", u."age", u."best_friend_id" FROM "public"."User" AS u WHERE u."age" >= 18 $$;
CREATE FUNCTION "public"."older"(n int8)
RETURNS TABLE("id" uuid, "name" text, "email" text, "age" int8, "best_friend_id" uuid)
LANGUAGE SQL STABLE
AS $$ SELECT u."id", u."name", u."email", u."age", u."best_friend_id" FROM "public"."User" AS u WHERE u."age" > n $$;
CREATE SCHEMA "a";
CREATE FUNCTION "a"."find"(n int8) RETURNS int8 LANGUAGE SQL IMMUTABLE AS $$ SELECT n $$;
CREATE SCHEMA "b";
CREATE FUNCTION "b"."find"(n int8)
RETURNS TABLE("id" uuid, "name" text, "email" text, "age" int8, "best_friend_id" uuid)
LANGUAGE SQL STABLE
AS $$ SELECT u."id", u."name", u."email", u."age", u."best_friend_id" FROM "public"."User" AS u WHERE u."age" = n $$;
CREATE FUNCTION "public"."aged"()
RETURNS TABLE("__type__" text, "id" uuid, "age" int8)
LANGUAGE SQL STABLE
AS $$ SELECT 'default::User', u."id", u."age" FROM "public"."User" AS u WHERE u."age" IS NOT NULL $$;
CREATE FUNCTION "public"."named_me"("__zorva_json_globals__" jsonb)
RETURNS TABLE("id" uuid, "name" text, "email" text, "age" int8, "best_friend_id" uuid)
LANGUAGE SQL STABLE
AS $$ SELECT u."id", u."name", u."email", u."age", u."best_friend_id" FROM "public"."User" AS u
    WHERE u."name" = (__zorva_json_globals__ ->> 'default::current_user') $$;
