# Runs the screens tool from the executables' folder and reads its table.
add_dependencies(${target} songvane-screens)
target_sources(${target} PRIVATE
  ${CMAKE_SOURCE_DIR}/tools/screengrab/ScreenTable.cpp
  ${CMAKE_SOURCE_DIR}/tools/screengrab/WorkspaceScreens.cpp
  ${CMAKE_SOURCE_DIR}/tools/screengrab/SearchRowScreens.cpp)
target_compile_definitions(${target} PRIVATE
  SONGVANE_SAMPLE_MUSIC="${CMAKE_SOURCE_DIR}/tools/sample-music")
target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/screengrab/PostRowScreens.cpp)
target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/screengrab/SearchPageScreens.cpp)
target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/screengrab/BrowserParseScreens.cpp)
target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/screengrab/SearchHeaderScreens.cpp)
target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/screengrab/SearchListScreens.cpp)
target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/screengrab/BrowserTabScreens.cpp)
target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/screengrab/BatchPageScreens.cpp)
# Every screen of the application in one run: minutes on a slow two-core machine.
set(SONGVANE_TEST_TIMEOUT 660)
# The address build: the tool's main window is torn down only with an
# OpenGL integration.
set(SONGVANE_TEST_KEEPS_GL ON)
