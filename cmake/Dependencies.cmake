find_package(OpenMP REQUIRED COMPONENTS CXX)

# Our workers are OpenMP threads, and only the OpenMP build of OpenBLAS knows that it is being called
# from one: with the pthread build they run many times slower. Debian's alternatives prefer the
# pthread build, so the OpenMP one is looked for first and its folder goes into the run path.
find_library(NORV_OPENBLAS_LIBRARY openblas PATH_SUFFIXES openblas-openmp REQUIRED)
find_path(NORV_OPENBLAS_INCLUDE_DIR cblas.h PATH_SUFFIXES openblas-openmp openblas REQUIRED)
cmake_path(GET NORV_OPENBLAS_LIBRARY PARENT_PATH NORV_OPENBLAS_DIRECTORY)
add_library(Norv::OpenBLAS UNKNOWN IMPORTED)
set_target_properties(Norv::OpenBLAS PROPERTIES
  IMPORTED_LOCATION ${NORV_OPENBLAS_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${NORV_OPENBLAS_INCLUDE_DIR})

find_library(NORV_METIS_LIBRARY metis REQUIRED)
find_path(NORV_METIS_INCLUDE_DIR metis.h REQUIRED)
add_library(Norv::METIS UNKNOWN IMPORTED)
set_target_properties(Norv::METIS PROPERTIES
  IMPORTED_LOCATION ${NORV_METIS_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${NORV_METIS_INCLUDE_DIR})
