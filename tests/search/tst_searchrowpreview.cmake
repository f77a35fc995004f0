# The test runs the scripts it sees in a script engine of its own.
find_package(Qt5 COMPONENTS Qml REQUIRED)
target_link_libraries(${target} PRIVATE Qt5::Qml)
