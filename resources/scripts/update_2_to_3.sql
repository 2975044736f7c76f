; Version 2 to 3.
DROP TRIGGER IF EXISTS vehicles_removed;
CREATE TRIGGER vehicles_removed AFTER UPDATE OF removed ON vehicles WHEN NEW.removed != 0
BEGIN
    UPDATE runs SET vehicleId = NULL WHERE vehicleId = OLD.id\;
END;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 3);
