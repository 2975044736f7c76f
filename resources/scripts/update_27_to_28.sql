; Version 27 to 28.
DROP TABLE IF EXISTS defaultChannels;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 28);
