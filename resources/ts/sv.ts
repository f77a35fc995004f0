<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv">
<context>
    <name>LoginItem</name>
    <message>
        <location filename="../../platform/LoginItem_linux.cpp" line="+65"/>
        <source>Starts Songvane in the system tray when you log in</source>
        <translation>Startar Songvane i systemfältet när du loggar in</translation>
    </message>
</context>
</TS>
