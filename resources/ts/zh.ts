<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>LoginItem</name>
    <message>
        <location filename="../../platform/LoginItem_linux.cpp" line="+65"/>
        <source>Starts Songvane in the system tray when you log in</source>
        <translation>登录时在系统托盘中启动 Songvane</translation>
    </message>
</context>
</TS>
