; Version 3 to 4.
ALTER TABLE channels ADD COLUMN interpolationMethod TEXT;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 4);
