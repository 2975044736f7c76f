; Test step 0 -> 1: two tables joined by a foreign key.
CREATE TABLE parents (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL);
CREATE TABLE children (id INTEGER PRIMARY KEY AUTOINCREMENT,
                       parentId INTEGER NOT NULL REFERENCES parents (id) ON DELETE CASCADE,
                       removed INTEGER NOT NULL DEFAULT 0);
INSERT INTO parents (name) VALUES ('first'); INSERT INTO parents (name) VALUES ('second');
INSERT INTO children (parentId) VALUES (1);
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 1);
