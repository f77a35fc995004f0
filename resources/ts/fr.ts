<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>LoginItem</name>
    <message>
        <location filename="../../platform/LoginItem_linux.cpp" line="+65"/>
        <source>Starts Songvane in the system tray when you log in</source>
        <translation>Démarre Songvane dans la zone de notification à l&apos;ouverture de session</translation>
    </message>
</context>
</TS>
