; Version 6 to 7.
ALTER TABLE channels ADD COLUMN formatter TEXT;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 7);
