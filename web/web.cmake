# The web page's build (emcmake cmake -DTAVRO_DATA_TREE=...): the same game, setup and player
# compiled to WebAssembly as one module, on the web backend, with the page around it in
# <build>/site. Included from the top-level CMakeLists.txt in place of the native build.
set(TAVRO_DATA_TREE "" CACHE PATH "A built game folder whose data tree the site serves")
set(TAVRO_SITE_DIR ${CMAKE_BINARY_DIR}/site)
file(MAKE_DIRECTORY ${TAVRO_SITE_DIR})

# The programs end and report errors by exceptions, which the browser build must catch.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
include_directories(${CMAKE_SOURCE_DIR})

# The programs' own executables are not built here: the module below holds all three.
function(tavro_program name)
  add_executable(${name} EXCLUDE_FROM_ALL ${ARGN})
endfunction()

add_subdirectory(flic)
add_subdirectory(platform/backends/web)
add_subdirectory(game)
add_subdirectory(setup)
add_subdirectory(player)
add_subdirectory(web)
