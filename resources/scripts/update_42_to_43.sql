; Version 42 to 43.
ALTER TABLE runs ADD COLUMN sourceFileChecksum TEXT DEFAULT NULL;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 43);
