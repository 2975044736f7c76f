; Version 66 to 67.
ALTER TABLE tracks ADD COLUMN country INT NOT NULL DEFAULT 0;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 67);
