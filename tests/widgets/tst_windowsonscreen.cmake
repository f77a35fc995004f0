# Clicks go through the X server (XTest), as a user's do.
find_package(X11 REQUIRED)
target_link_libraries(${target} PRIVATE Qt5::X11Extras X11::X11 X11::Xtst)
