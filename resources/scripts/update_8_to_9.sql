; Version 8 to 9.
ALTER TABLE channels ADD COLUMN shortDisplayName TEXT;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 9);
