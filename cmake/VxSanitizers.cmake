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
