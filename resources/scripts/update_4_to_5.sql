; Version 4 to 5.
DROP TRIGGER IF EXISTS drivers_removed;
CREATE TRIGGER drivers_removed AFTER UPDATE OF removed ON drivers WHEN NEW.removed != 0
BEGIN
    UPDATE runs SET driverId = NULL WHERE driverId = OLD.id\;
END;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 5);
