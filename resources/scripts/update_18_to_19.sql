; Version 18 to 19.
DROP TRIGGER IF EXISTS runs_removed;
CREATE TRIGGER runs_removed AFTER UPDATE OF removed ON runs WHEN NEW.removed != 0
BEGIN
    UPDATE laps SET removed = 1 WHERE runId = OLD.id\;
END;
DROP TRIGGER IF EXISTS laps_removed;
CREATE TRIGGER laps_removed AFTER UPDATE OF removed ON laps WHEN NEW.removed != 0
BEGIN
    UPDATE data SET removed = 1 WHERE lapId = OLD.id\;
END;
DROP TRIGGER IF EXISTS channels_removed;
CREATE TRIGGER channels_removed AFTER UPDATE OF removed ON channels WHEN NEW.removed != 0
BEGIN
    UPDATE data SET removed = 1 WHERE channelId = OLD.id\;
END;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 19);
