; Version 69 to 70.
CREATE TABLE IF NOT EXISTS invitations (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, removed INTEGER NOT NULL DEFAULT 0, createdOn INT, updatedOn INT, message TEXT, sourceIdentifier TEXT, sourceType TEXT, destinationIdentifier TEXT, destinationType TEXT);
CREATE TABLE IF NOT EXISTS invitationProperties (objectId INTEGER NOT NULL REFERENCES invitations (id) ON DELETE CASCADE, key INTEGER NOT NULL, property BLOB, PRIMARY KEY (objectId, key));
DROP TRIGGER IF EXISTS invitationUpdatedTrigger;
CREATE TRIGGER invitationUpdatedTrigger AFTER UPDATE ON invitations
BEGIN
    UPDATE invitationProperties SET property = 0 WHERE key = 16 AND objectId = OLD.id\;
END;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 70);
