; Version 44 to 45.
ALTER TABLE channels ADD COLUMN torvixChannelId INTEGER DEFAULT NULL;
CREATE UNIQUE INDEX IF NOT EXISTS torvixChannelId_index ON channels (torvixChannelId);
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 45);
