; Version 5 to 6.
ALTER TABLE runs ADD COLUMN name TEXT;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 6);
