; Version 35 to 36.
ALTER TABLE runs ADD COLUMN notes TEXT DEFAULT NULL;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 36);
