<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko">
<context>
    <name>LoginItem</name>
    <message>
        <location filename="../../platform/LoginItem_linux.cpp" line="+65"/>
        <source>Starts Songvane in the system tray when you log in</source>
        <translation>로그인할 때 Songvane을 시스템 트레이에서 시작합니다</translation>
    </message>
</context>
</TS>
