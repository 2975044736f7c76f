; Version 58 to 59.
ALTER TABLE channels ADD COLUMN raceLogicVBOChannelId INTEGER DEFAULT NULL;
CREATE UNIQUE INDEX IF NOT EXISTS raceLogicVBOChannelId_index ON channels (raceLogicVBOChannelId);
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 59);
