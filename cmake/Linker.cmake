# The gold linker, where the toolchain has it, links the test executables
# about four times faster than the default one; a build links some 300
# executables against the static libraries.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=gold" SONGVANE_LINKER_GOLD)
if(SONGVANE_LINKER_GOLD)
  add_link_options(-fuse-ld=gold)
endif()
