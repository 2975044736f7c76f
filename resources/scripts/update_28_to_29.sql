; Version 28 to 29.
UPDATE channels SET unit = '%' WHERE displayName = 'Brake';
UPDATE channels SET harvelChannelId = NULL WHERE unit = 'g';
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 29);
