; Test step 1 -> 2: a trigger whose body needs "\;".

CREATE TABLE log (entry TEXT);
CREATE TRIGGER children_removed AFTER UPDATE OF removed ON children
WHEN NEW.removed = 1
BEGIN
    INSERT INTO log (entry) VALUES ('removed ' || NEW.id)\;
    INSERT INTO log (entry) VALUES ('  kept  as  written  ')\;
END;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 2);
