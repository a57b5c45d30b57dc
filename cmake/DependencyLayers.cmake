# The layers of the sources, top first. A file may include, and a library may link, its own layer
# and the layers below it, never one above, so the folders read top to bottom as the program is
# put together. A folder's views/ and other subfolders share its layer unless they are listed
# themselves; the folders of one layer (separated by spaces) may include each other. A source
# folder that is not listed fails the check, so a new folder is given its place here.
#
# An include is read as the compiler reads it: in any form ("..." or <...>, a path with ../ in it)
# from a file of any C or C++ extension, and resolved first beside the including file, then from
# the checkout's root, the one include folder the targets share. A library's layer is that of the
# lowest of its sources, and the layer it offers to others that of its highest, so that no file of
# a library may reach above the lowest file linking it; links written inside generator expressions
# ($<BUILD_INTERFACE:...>, $<LINK_ONLY:...>) count like plain ones.
#
# Checked when the build is configured, at every build in which a source changed, and first by
# scripts/test.sh:
#   cmake -P cmake/DependencyLayers.cmake
set(PELORIX_LAYERS
  # The program: main, the application controller, the About window, the updater.
  "Pelorix/app"
  # What only the program puts together: the calendar store it loads, and the telemetry's
  # delivery, consent records and crash reporting.
  "platform/eds"
  "Pelorix/telemetry"
  # The modules, each above the ones it builds on, and the views they show of the models below.
  "Pelorix/date"
  "Pelorix/fan-engine"
  "Pelorix/sensors"
  "Pelorix/network"
  "Pelorix/memory-disk-battery"
  "Pelorix/cpu-gpu"
  "Pelorix/settings"
  "Pelorix/world-clocks/views"
  "Pelorix/fan-control/views"
  # The module framework: status items, The Ambrel, sampling, popovers, top processes, and what a
  # module's builder is given.
  "Pelorix/modules"
  # The preferences every module reads and writes, and the models they and the modules keep.
  "Pelorix/preferences"
  "Pelorix/calendar"
  "Pelorix/world-clocks"
  "Pelorix/fan-control"
  # The types every subsystem names, with the product-telemetry interface.
  "Pelorix/vocabulary"
  # The Linux readers, over the reader interfaces they implement.
  "platform/fan-control"
  "platform/readers"
  "Pelorix/readers"
  # The seam to Linux. The helper program may use its core and the protocol, nothing else.
  "platform/views"
  "platform/qt"
  "PelorixFanControlHelper"
  "platform platform/http"
  "shared")

set(PELORIX_LAYERED_FOLDERS Pelorix platform shared PelorixFanControlHelper)

# Folders that may use only themselves and the folders listed after the colon, whatever lies
# below them: the helper runs as root, and its code is kept to its core and the protocol.
set(PELORIX_CONFINED_FOLDERS "PelorixFanControlHelper:shared")

# The extensions of the files the compiler reads, configure inputs (.in) included.
set(PELORIX_SOURCE_EXTENSIONS_REGEX "\\.(h|hh|hpp|hxx|h\\+\\+|ipp|inl|tpp|tcc|inc|c|cc|cpp|cxx|c\\+\\+)(\\.in)?$")

# The index of the layer a path below the checkout belongs to (its longest listed folder), or -1.
function(pelorix_layer_of path out)
  get_filename_component(folder "${path}" DIRECTORY)
  string(MAKE_C_IDENTIFIER "${folder}" key)
  get_property(known GLOBAL PROPERTY PELORIX_LAYER_OF_${key} SET)
  if(NOT known)
    set(found -1)
    set(longest 0)
    set(index 0)
    foreach(layer IN LISTS PELORIX_LAYERS)
      string(REPLACE " " ";" layer_folders "${layer}")
      foreach(layer_folder IN LISTS layer_folders)
        string(FIND "${folder}/" "${layer_folder}/" at)
        string(LENGTH "${layer_folder}" length)
        if(at EQUAL 0 AND length GREATER longest)
          set(found ${index})
          set(longest ${length})
        endif()
      endforeach()
      math(EXPR index "${index} + 1")
    endforeach()
    set_property(GLOBAL PROPERTY PELORIX_LAYER_OF_${key} ${found})
  endif()
  get_property(layer GLOBAL PROPERTY PELORIX_LAYER_OF_${key})
  set(${out} ${layer} PARENT_SCOPE)
endfunction()

# The folder of a confined folder's rules (see PELORIX_CONFINED_FOLDERS) that a path is in, and
# the folders it may use; empty when the path is in no confined folder.
function(pelorix_confinement_of path folder_out allowed_out)
  set(${folder_out} "" PARENT_SCOPE)
  set(${allowed_out} "" PARENT_SCOPE)
  foreach(rule IN LISTS PELORIX_CONFINED_FOLDERS)
    string(REPLACE ":" ";" parts "${rule}")
    list(POP_FRONT parts confined)
    string(FIND "${path}" "${confined}/" at)
    if(at EQUAL 0)
      string(REPLACE " " ";" allowed "${parts}")
      set(${folder_out} "${confined}" PARENT_SCOPE)
      set(${allowed_out} "${confined};${allowed}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# Whether `from` may use `to` (both paths below the checkout): "" when it may, else why not.
function(pelorix_use_problem from to out)
  set(${out} "" PARENT_SCOPE)
  pelorix_layer_of("${from}" from_layer)
  pelorix_layer_of("${to}" to_layer)
  if(to_layer GREATER_EQUAL 0 AND to_layer LESS from_layer)
    set(${out} "which is in a layer above it" PARENT_SCOPE)
    return()
  endif()
  pelorix_confinement_of("${from}" confined allowed)
  if(confined AND to_layer GREATER_EQUAL 0)
    foreach(folder IN LISTS allowed)
      string(FIND "${to}" "${folder}/" at)
      if(at EQUAL 0)
        return()
      endif()
    endforeach()
    list(JOIN allowed "/, " text)
    set(${out} "which ${confined}/ may not use (only ${text}/)" PARENT_SCOPE)
  endif()
endfunction()

# The file an include names, below the checkout, as the compiler finds it: beside the including
# file (a quoted include only), then from the checkout's root. A name found nowhere (a generated
# header, a system one) is taken as written.
function(pelorix_resolve_include root file form name out)
  get_filename_component(folder "${root}/${file}" DIRECTORY)
  set(candidates "${root}/${name}")
  if(form STREQUAL "\"")
    list(PREPEND candidates "${folder}/${name}")
  endif()
  foreach(candidate IN LISTS candidates)
    get_filename_component(candidate "${candidate}" ABSOLUTE)
    if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
      file(RELATIVE_PATH relative "${root}" "${candidate}")
      set(${out} "${relative}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

# Every file below the layered folders that the compiler may read.
function(pelorix_layered_sources root out)
  set(patterns)
  foreach(folder IN LISTS PELORIX_LAYERED_FOLDERS)
    list(APPEND patterns "${root}/${folder}/*")
  endforeach()
  if(CMAKE_SCRIPT_MODE_FILE)
    file(GLOB_RECURSE files RELATIVE "${root}" ${patterns})
  else()
    # A file added later makes the next build configure again, and so check again.
    file(GLOB_RECURSE files RELATIVE "${root}" CONFIGURE_DEPENDS ${patterns})
  endif()
  list(FILTER files INCLUDE REGEX "${PELORIX_SOURCE_EXTENSIONS_REGEX}")
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(pelorix_check_includes root)
  pelorix_layered_sources("${root}" files)
  set(problems)
  foreach(file IN LISTS files)
    pelorix_layer_of("${file}" from)
    if(from LESS 0)
      list(APPEND problems "${file}: its folder has no layer in cmake/DependencyLayers.cmake")
      continue()
    endif()
    file(STRINGS "${root}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
        continue()
      endif()
      set(written "${CMAKE_MATCH_2}")
      pelorix_resolve_include("${root}" "${file}" "${CMAKE_MATCH_1}" "${written}" included)
      pelorix_use_problem("${file}" "${included}" problem)
      if(problem)
        list(APPEND problems "${file} includes ${written} (${included}), ${problem}")
      endif()
    endforeach()
  endforeach()
  set(PELORIX_LAYER_PROBLEMS ${problems} PARENT_SCOPE)
endfunction()

# The distinct folders (below the checkout, each with a file name of its own for
# pelorix_layer_of) of a library's or program's sources, or of where an interface library is
# defined; empty for an imported target. Sources generated into the build tree have no layer.
function(pelorix_target_source_folders target out)
  set(${out} "" PARENT_SCOPE)
  get_target_property(imported ${target} IMPORTED)
  if(imported)
    return()
  endif()
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  if(NOT sources)
    set(sources "${source_dir}/CMakeLists.txt")
  endif()
  set(folders)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${source_dir}/${source}")
    endif()
    file(RELATIVE_PATH path "${PROJECT_SOURCE_DIR}" "${source}")
    if(path MATCHES "^\\.\\./")
      continue()
    endif()
    get_filename_component(folder "${path}" DIRECTORY)
    list(APPEND folders "${folder}/file")
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

# The targets a link list names, also inside generator expressions ($<BUILD_INTERFACE:a>,
# $<LINK_ONLY:b>, $<$<CONFIG:Debug>:c>).
function(pelorix_linked_targets links out)
  string(REPLACE "::" "@@" links "${links}")
  string(REGEX REPLACE "[$<>:,]" ";" names "${links}")
  string(REPLACE "@@" "::" names "${names}")
  set(targets)
  foreach(name IN LISTS names)
    if(name AND TARGET "${name}")
      list(APPEND targets "${name}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES targets)
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(pelorix_targets_below directory out)
  get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    pelorix_targets_below("${subdirectory}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Configure time only: every library and program of ours links only what each of its sources may
# use: no source of what it links lies in a layer above any of its own.
function(pelorix_check_links)
  pelorix_targets_below("${PROJECT_SOURCE_DIR}" targets)
  set(problems)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    pelorix_target_source_folders(${target} from_folders)
    set(links)
    foreach(property IN ITEMS LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(value ${target} ${property})
      if(value)
        list(APPEND links ${value})
      endif()
    endforeach()
    pelorix_linked_targets("${links}" dependencies)
    foreach(dependency IN LISTS dependencies)
      pelorix_target_source_folders(${dependency} to_folders)
      foreach(from IN LISTS from_folders)
        foreach(to IN LISTS to_folders)
          pelorix_use_problem("${from}" "${to}" problem)
          if(problem)
            get_filename_component(from_folder "${from}" DIRECTORY)
            get_filename_component(to_folder "${to}" DIRECTORY)
            list(APPEND problems "${target} (${from_folder}/) links ${dependency} (${to_folder}/), ${problem}")
            break()
          endif()
        endforeach()
      endforeach()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES problems)
  set(PELORIX_LAYER_PROBLEMS ${problems} PARENT_SCOPE)
endfunction()

function(pelorix_report_layer_problems)
  if(PELORIX_LAYER_PROBLEMS)
    list(JOIN PELORIX_LAYER_PROBLEMS "\n  " text)
    message(FATAL_ERROR "The sources must depend downward only (cmake/DependencyLayers.cmake):\n  ${text}")
  endif()
endfunction()

# At build time too: a build after a source changed checks again, so an include added since the
# build was configured cannot slip through.
function(pelorix_check_layers_at_build_time)
  pelorix_layered_sources("${PROJECT_SOURCE_DIR}" files)
  list(TRANSFORM files PREPEND "${PROJECT_SOURCE_DIR}/")
  set(stamp "${PROJECT_BINARY_DIR}/dependency-layers.checked")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS ${files} "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    COMMENT "Checking that the sources depend downward only"
    VERBATIM)
  add_custom_target(pelorix_dependency_layers ALL DEPENDS "${stamp}")
endfunction()

# In script mode the checkout is the one this file is in, or PELORIX_LAYER_ROOT when given.
function(pelorix_check_layers)
  if(CMAKE_SCRIPT_MODE_FILE)
    get_filename_component(root "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/.." ABSOLUTE)
    if(DEFINED PELORIX_LAYER_ROOT)
      set(root "${PELORIX_LAYER_ROOT}")
    endif()
    pelorix_check_includes("${root}")
  else()
    pelorix_check_includes("${PROJECT_SOURCE_DIR}")
    set(include_problems ${PELORIX_LAYER_PROBLEMS})
    pelorix_check_links()
    set(PELORIX_LAYER_PROBLEMS ${include_problems} ${PELORIX_LAYER_PROBLEMS})
    pelorix_check_layers_at_build_time()
  endif()
  pelorix_report_layer_problems()
endfunction()

pelorix_check_layers()
