# Copies the data files of the compiled game folder that match PATTERNS (globs relative to
# GAME, separated by "|") into CORPUS, the seed folder of one fuzz target.
file(MAKE_DIRECTORY ${CORPUS})
string(REPLACE "|" ";" patterns "${PATTERNS}")
foreach(pattern ${patterns})
  file(GLOB files ${GAME}/${pattern})
  foreach(f ${files})
    get_filename_component(folder ${f} DIRECTORY)
    get_filename_component(folder ${folder} NAME)
    get_filename_component(name ${f} NAME)
    # The folder keeps seeds of the same name apart (map/00.map and data/tavro.map).
    configure_file(${f} ${CORPUS}/${folder}_${name} COPYONLY)
  endforeach()
endforeach()
