-- A sequence scalar's sequence and a schema function, as the DDL export
-- would create them.
CREATE SEQUENCE "public"."OrderNumber_seq";
CREATE FUNCTION "public"."twice"(n int8) RETURNS int8 LANGUAGE sql IMMUTABLE AS $$ SELECT n * 2 $$;
CREATE SEQUENCE "public"."Odd""N'$1_seq" START 7;
-- Sequences the integer division and remainder cases draw from, each
-- from one case only: the cases' rollbacks leave a sequence advanced.
CREATE SEQUENCE "public"."Ticket_seq" START 20;
CREATE SEQUENCE "public"."Counter_seq" START 20;
