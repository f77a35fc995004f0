# Keys sent and the screen read back through the X server (BenchXKeys,
# BenchXScreen), for a benchmark that times keys from outside the
# application: the test extension (libxtst-dev) sends them, the
# shared-memory extension (libXext) reads the screen fast. Without them the
# benchmark skips its key run.
target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/BenchXKeys.cpp
                                 ${CMAKE_CURRENT_SOURCE_DIR}/BenchXScreen.cpp)
find_path(SONGVANE_XTEST_INCLUDE X11/extensions/XTest.h)
find_path(SONGVANE_XSHM_INCLUDE X11/extensions/XShm.h)
find_library(SONGVANE_XTEST_LIBRARY Xtst)
find_library(SONGVANE_XEXT_LIBRARY Xext)
find_library(SONGVANE_X11_LIBRARY X11)
if(SONGVANE_XTEST_INCLUDE AND SONGVANE_XSHM_INCLUDE AND SONGVANE_XTEST_LIBRARY AND SONGVANE_XEXT_LIBRARY
   AND SONGVANE_X11_LIBRARY)
  target_compile_definitions(${target} PRIVATE SONGVANE_BENCH_XTEST)
  target_include_directories(${target} PRIVATE ${SONGVANE_XTEST_INCLUDE})
  target_link_libraries(${target} PRIVATE ${SONGVANE_XTEST_LIBRARY} ${SONGVANE_XEXT_LIBRARY}
                                          ${SONGVANE_X11_LIBRARY})
endif()
