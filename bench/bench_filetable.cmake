# The wheel steps are sent through the X server's test extension
# (libxtst-dev); without it the benchmark skips them.
target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/BenchXKeys.cpp
                                 ${CMAKE_CURRENT_SOURCE_DIR}/BenchXPointer.cpp)
find_path(SONGVANE_XTEST_INCLUDE X11/extensions/XTest.h)
find_library(SONGVANE_XTEST_LIBRARY Xtst)
find_library(SONGVANE_X11_LIBRARY X11)
if(SONGVANE_XTEST_INCLUDE AND SONGVANE_XTEST_LIBRARY AND SONGVANE_X11_LIBRARY)
  target_compile_definitions(${target} PRIVATE SONGVANE_BENCH_XTEST)
  target_include_directories(${target} PRIVATE ${SONGVANE_XTEST_INCLUDE})
  target_link_libraries(${target} PRIVATE ${SONGVANE_XTEST_LIBRARY} ${SONGVANE_X11_LIBRARY})
endif()
