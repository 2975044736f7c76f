; Version 79 to 80.
CREATE TABLE IF NOT EXISTS channelMappings (channelId INTEGER REFERENCES channels(id) ON DELETE CASCADE, header TEXT NOT NULL, parserType INTEGER NOT NULL, parserUnit INTEGER NOT NULL, PRIMARY KEY (header, parserType));
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 80);
