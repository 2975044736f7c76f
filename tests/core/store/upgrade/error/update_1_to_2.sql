; Test step 1 -> 2 with a statement that fails on line 12.

CREATE TABLE halfway (x INTEGER);
INSERT INTO halfway (x) VALUES (1);
; a comment line


; the failing statement starts on line 9 and ends on line 12
INSERT INTO
  halfway
  SELECT x
  FROM missing;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 2);
