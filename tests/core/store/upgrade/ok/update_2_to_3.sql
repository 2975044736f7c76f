; Test step 2 -> 3: the table-rebuild idiom, which needs foreign keys off: with them on,
; dropping parents would delete (or refuse) the children that point at it.
CREATE TABLE parents2 (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, note TEXT);
INSERT INTO parents2 (id, name) SELECT id, name FROM parents;
DROP TABLE parents;
ALTER TABLE parents2 RENAME TO parents;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 3);
