; Version 21 to 22.
CREATE TRIGGER IF NOT EXISTS tracks_removed AFTER UPDATE OF removed ON tracks WHEN NEW.removed != 0
BEGIN
    UPDATE runs SET trackId = NULL WHERE trackId = OLD.id\;
END;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 22);
