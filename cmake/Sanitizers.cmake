# -DSONGVANE_SANITIZE=address builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer; -DSONGVANE_SANITIZE=thread with ThreadSanitizer.
if(SONGVANE_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(SONGVANE_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT SONGVANE_SANITIZE STREQUAL "")
  message(FATAL_ERROR "SONGVANE_SANITIZE must be empty, 'address' or 'thread'")
endif()
