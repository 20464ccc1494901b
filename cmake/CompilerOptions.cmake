# Never add -ffast-math or -march=native here: the factors carry NaN markers, and one binary must
# run everywhere. Wider instructions are chosen at run time (src/platform/instruction_set.h).

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

add_compile_options(-Wall -Wextra -Wshadow -Wformat=2 -Wno-psabi -fno-math-errno)
if(NORV_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()

if(NORV_SANITIZE)
  add_compile_options(-O1 -fsanitize=${NORV_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${NORV_SANITIZE})
endif()

# A sanitizer cannot see one span overrun into the next inside a carved block; these checks can.
add_compile_definitions($<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>)
