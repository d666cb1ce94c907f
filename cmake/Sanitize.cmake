# SPDX-License-Identifier: GPL-3.0-or-later
# KVT_SANITIZE builds everything, tests included, with AddressSanitizer and
# UndefinedBehaviorSanitizer; any report fails the test that triggered it.
option(KVT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(KVT_SANITIZE)
  if(MSVC)
    message(FATAL_ERROR "KVT_SANITIZE needs GCC or Clang")
  endif()
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
