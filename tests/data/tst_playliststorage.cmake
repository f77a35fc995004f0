# The test lowers SQLite's limit on bound values per statement through
# SQLite's own interface, to the 999 that older SQLite builds have.
find_package(SQLite3 REQUIRED)
target_link_libraries(${target} PRIVATE SQLite::SQLite3)
