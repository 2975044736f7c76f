; Version 43 to 44.
CREATE INDEX IF NOT EXISTS runs_removed ON runs (removed);
CREATE INDEX IF NOT EXISTS laps_removed ON laps (removed);
CREATE INDEX IF NOT EXISTS tracks_removed ON tracks (removed);
CREATE INDEX IF NOT EXISTS drivers_removed ON drivers (removed);
CREATE INDEX IF NOT EXISTS vehicles_removed ON vehicles (removed);
CREATE INDEX IF NOT EXISTS data_removed ON data (removed);
CREATE INDEX IF NOT EXISTS channels_removed ON channels (removed);
CREATE INDEX IF NOT EXISTS data_channelId ON data (channelId);
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 44);
