; Version 30 to 31.
ALTER TABLE runs ADD COLUMN splitSource BLOB;
UPDATE tracks SET shape = NULL, splitPoints = NULL;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 31);
