; Version 57 to 58.
DROP TRIGGER IF EXISTS tracks_removed;
CREATE TRIGGER tracks_removed AFTER UPDATE OF removed ON tracks WHEN NEW.removed != 0
BEGIN
    UPDATE runs SET trackId = NULL WHERE trackId = OLD.id\;
END;
CREATE INDEX IF NOT EXISTS tracks_removed ON tracks (removed);
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 58);
