<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="en_US">
<context>
    <name>JyxApplication</name>
    <message>
        <source>Clear Settings</source>
        <translation>Clear Settings</translation>
    </message>
    <message>
        <source>Start Normally</source>
        <translation>Start Normally</translation>
    </message>
</context>
<context>
    <name>Units</name>
    <message>
        <source>Color</source>
        <translation>Colour</translation>
    </message>
</context>
</TS>
