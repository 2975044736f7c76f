<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
<context>
    <name>Fixture</name>
    <message>
        <source>Hello</source>
        <translation>Hello (en_GB)</translation>
    </message>
</context>
</TS>
