# The address build: Qt tears this window's web views down only with an
# OpenGL integration.
set(SONGVANE_TEST_KEEPS_GL ON)
