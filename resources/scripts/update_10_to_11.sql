; Version 10 to 11.
ALTER TABLE drivers ADD COLUMN icon TEXT;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 11);
