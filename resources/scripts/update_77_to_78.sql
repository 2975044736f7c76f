; Version 77 to 78.
DROP TRIGGER IF EXISTS trackRemovedTrigger;
CREATE TRIGGER trackRemovedTrigger AFTER UPDATE OF removed ON tracks WHEN NEW.removed != 0
BEGIN
    UPDATE trackLayouts SET removed = 1 WHERE trackId = OLD.id\;
END;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 78);
