if(VX_SANITIZE AND VX_TSAN)
  message(FATAL_ERROR "VX_SANITIZE and VX_TSAN cannot be combined")
endif()
if(VX_SANITIZE)
  # float-cast-overflow is not part of GCC's "undefined" group, and a double that does not fit an
  # integer is exactly what a corrupt recording can hand the decoder.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()
if(VX_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(VX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(STATUS "VX_FUZZ without clang: the fuzz targets build as replay programs")
  else()
    # Everything is instrumented, so the fuzzers steer by the coverage of the code under test and
    # every program of this build (vxconvert, vxgen, the seed writer) links the same runtimes.
    set(VX_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
    add_compile_options(-fsanitize=fuzzer-no-link ${VX_FUZZ_SANITIZERS})
    add_link_options(${VX_FUZZ_SANITIZERS})
  endif()
endif()
