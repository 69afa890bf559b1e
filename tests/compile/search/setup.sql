-- The HNSW cosine index the export writes for the unnamed vector index; the
-- planner is steered to it, so nearest-first searches read it.
CREATE INDEX IF NOT EXISTS "Product__vector__" ON "public"."Product" USING hnsw ("__vector__" vector_cosine_ops);
SET enable_seqscan = off;
