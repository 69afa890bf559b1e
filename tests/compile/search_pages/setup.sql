-- A hundred inactive products nearer to [1,0,0] than every active one but the
-- lamp: more than the HNSW scan's forty candidates, so that a filtered page or
-- a page past the first is only whole when the search reads past the index.
INSERT INTO "public"."Product" ("id", "name", "price", "active", "__vector__")
SELECT ('00000000-0000-0000-0000-' || lpad(to_hex(4096 + i), 12, '0'))::uuid, 'n' || lpad(i::text, 3, '0'), 1000 + i, false, ('[1,' || (i * 0.001) || ',0]')::vector
FROM generate_series(1, 100) AS i;
-- The HNSW cosine index the export writes for the unnamed vector index; the
-- planner is steered to it, as it goes there by itself on a table large enough.
CREATE INDEX IF NOT EXISTS "Product__vector__" ON "public"."Product" USING hnsw ("__vector__" vector_cosine_ops);
ANALYZE "public"."Product";
SET enable_seqscan = off;
