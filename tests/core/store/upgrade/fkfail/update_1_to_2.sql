; Test step 1 -> 2 run with foreign keys off: an orphan row goes in, then a statement fails.
INSERT INTO children (parentId) VALUES (99);
INSERT INTO nowhere (x) VALUES (1);
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 2);
