# The layers of the sources, top first. A file may include, and a library may link, its own layer
# and the layers below it, never one above, so the folders read top to bottom as the program is
# put together. A folder's views/ and other subfolders share its layer unless they are listed
# themselves; the folders of one layer (separated by spaces) may include each other. A source
# folder that is not listed fails the check, so a new folder is given its place here.
#
# Checked when the build is configured, and first by scripts/test.sh:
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

function(pelorix_check_includes root)
  set(patterns)
  foreach(folder IN LISTS PELORIX_LAYERED_FOLDERS)
    list(APPEND patterns "${root}/${folder}/*.h" "${root}/${folder}/*.cpp" "${root}/${folder}/*.c"
         "${root}/${folder}/*.h.in")
  endforeach()
  file(GLOB_RECURSE files RELATIVE "${root}" ${patterns})
  list(JOIN PELORIX_LAYERED_FOLDERS "|" roots)
  set(problems)
  foreach(file IN LISTS files)
    pelorix_layer_of("${file}" from)
    if(from LESS 0)
      list(APPEND problems "${file}: its folder has no layer in cmake/DependencyLayers.cmake")
      continue()
    endif()
    file(STRINGS "${root}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"(${roots})/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" included "${line}")
      pelorix_layer_of("${included}" to)
      if(to LESS from)
        list(APPEND problems "${file} includes ${included}, which is in a layer above it")
      endif()
    endforeach()
  endforeach()
  set(PELORIX_LAYER_PROBLEMS ${problems} PARENT_SCOPE)
endfunction()

# The layer of a library or program of ours: the layer of its first source; -1 for any other.
function(pelorix_target_layer target out)
  set(${out} -1 PARENT_SCOPE)
  get_target_property(imported ${target} IMPORTED)
  if(imported)
    return()
  endif()
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(first "${source_dir}/CMakeLists.txt")
  if(sources)
    list(GET sources 0 first)
    if(NOT IS_ABSOLUTE "${first}")
      set(first "${source_dir}/${first}")
    endif()
  endif()
  file(RELATIVE_PATH path "${PROJECT_SOURCE_DIR}" "${first}")
  pelorix_layer_of("${path}" layer)
  set(${out} ${layer} PARENT_SCOPE)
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

# Configure time only: every library and program of ours links only its own layer and below.
function(pelorix_check_links)
  pelorix_targets_below("${PROJECT_SOURCE_DIR}" targets)
  set(problems)
  foreach(target IN LISTS targets)
    pelorix_target_layer(${target} from)
    get_target_property(type ${target} TYPE)
    if(from LESS 0 OR type STREQUAL "UTILITY")
      continue()
    endif()
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(dependencies ${target} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(dependencies ${target} LINK_LIBRARIES)
    endif()
    foreach(dependency IN LISTS dependencies)
      if(TARGET "${dependency}")
        pelorix_target_layer(${dependency} to)
        if(to GREATER_EQUAL 0 AND to LESS from)
          list(APPEND problems "${target} links ${dependency}, which is in a layer above it")
        endif()
      endif()
    endforeach()
  endforeach()
  set(PELORIX_LAYER_PROBLEMS ${problems} PARENT_SCOPE)
endfunction()

function(pelorix_report_layer_problems)
  if(PELORIX_LAYER_PROBLEMS)
    list(JOIN PELORIX_LAYER_PROBLEMS "\n  " text)
    message(FATAL_ERROR "The sources must depend downward only (cmake/DependencyLayers.cmake):\n  ${text}")
  endif()
endfunction()

function(pelorix_check_layers)
  if(CMAKE_SCRIPT_MODE_FILE)
    get_filename_component(root "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/.." ABSOLUTE)
    pelorix_check_includes("${root}")
  else()
    pelorix_check_includes("${PROJECT_SOURCE_DIR}")
    set(include_problems ${PELORIX_LAYER_PROBLEMS})
    pelorix_check_links()
    set(PELORIX_LAYER_PROBLEMS ${include_problems} ${PELORIX_LAYER_PROBLEMS})
  endif()
  pelorix_report_layer_problems()
endfunction()

pelorix_check_layers()
