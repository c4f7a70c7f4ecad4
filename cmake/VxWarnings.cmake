# Warnings as an INTERFACE target, so that every project target opts in and third-party code
# (GoogleTest, Qt's generated files) is not held to them.
add_library(vx_warnings INTERFACE)
target_compile_options(vx_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough)
if(VX_WERROR)
  target_compile_options(vx_warnings INTERFACE -Werror)
endif()

# Every value must be the one IEEE double arithmetic gives with one rounding per operation:
# no contraction of a multiply and an add into one fused instruction, whatever -march says.
add_library(vx_fp_strict INTERFACE)
target_compile_options(vx_fp_strict INTERFACE -ffp-contract=off -fno-fast-math)
