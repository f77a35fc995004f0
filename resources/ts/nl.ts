<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl">
<context>
    <name>LoginItem</name>
    <message>
        <location filename="../../platform/LoginItem_linux.cpp" line="+65"/>
        <source>Starts Songvane in the system tray when you log in</source>
        <translation>Start Songvane bij het aanmelden in het systeemvak</translation>
    </message>
</context>
</TS>
