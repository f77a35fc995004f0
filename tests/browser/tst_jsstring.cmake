# A script engine is the oracle the literals are read back with; the
# application does not link it.
find_package(Qt5 5.15 REQUIRED COMPONENTS Qml)
target_link_libraries(${target} PRIVATE Qt5::Qml)
