; Test step 1 -> 2 that forgets to write its version.
CREATE TABLE leftover (x INTEGER);
INSERT INTO leftover (x) VALUES (1);
