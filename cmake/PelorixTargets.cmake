# Helpers that give every subsystem folder the same shape:
#   pelorix_library(<target> [FLAT] [DEPS ...]) - every .cpp below the folder (FLAT: in the folder itself)
#                                            except views/ and main.cpp;
#                                            no Qt Widgets here, so models build and test without a display.
#   pelorix_views(<target> [DEPS ...])    - every .cpp under views/, with Qt Widgets, moc and
#                                            precompiled Qt headers.
#   pelorix_test(<name> [NEEDS_ROOT] [DEPS ...]) - every .cpp in the calling tests/ folder (not below it) as one
#                                         GoogleTest binary, run through scripts/run-test.sh, which fails a
#                                         skip without a cause; NEEDS_ROOT runs it, as root, from a
#                                         root-owned folder as an installation would place it.
#                                         FONT_FITS runs its tests named *Fit* once more for each test font
#                                         family and text scale (tests/support/TestFonts.h).
# Sources are globbed so that a new file needs no edit here.

set(PELORIX_QT_PCH <QtWidgets/QWidget> <QtGui/QPainter> <QtCore/QObject> <QtCore/QString> <QtWidgets/QMenu>)

# Every views target reuses one precompiled Qt header: one of its own per target cost a compile
# and about 170 MB of disk each.
add_library(pelorix_qt_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/QtPrecompiledHeader.cpp)
target_link_libraries(pelorix_qt_pch PUBLIC Qt6::Widgets Qt6::Svg)
target_precompile_headers(pelorix_qt_pch PRIVATE ${PELORIX_QT_PCH})

function(_pelorix_finish_library target kind sources deps)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${target} PUBLIC ${deps})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${target} INTERFACE ${deps})
  endif()
endfunction()

function(pelorix_library target)
  cmake_parse_arguments(ARG "FLAT" "" "DEPS" ${ARGN})
  if(ARG_FLAT)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  list(FILTER sources EXCLUDE REGEX "/views/")
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  _pelorix_finish_library(${target} library "${sources}" "${ARG_DEPS}")
endfunction()

function(pelorix_views target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/views/*.cpp)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/views/*.h)
  if(sources)
    list(APPEND sources ${headers})
  endif()
  _pelorix_finish_library(${target} views "${sources}" "Qt6::Widgets;Qt6::Svg;${ARG_DEPS}")
  if(sources)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    target_precompile_headers(${target} REUSE_FROM pelorix_qt_pch)
  endif()
endfunction()

function(pelorix_test name)
  cmake_parse_arguments(ARG "NEEDS_ROOT;FONT_FITS" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE PELORIX_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  # No moc here: no test declares a QObject class, and AUTOMOC would hold every test's
  # compilation until all the libraries it links are built.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  if(ARG_NEEDS_ROOT)
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/run-test.sh --installed $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/run-test.sh $<TARGET_FILE:${name}>)
  endif()
  set(environment "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1")
  # A test program's time limit leaves room for a busy machine with few processors: the helper's
  # process tests take about 40 s on an idle one and over 450 s on two processors shared with six
  # other busy processes.
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 900)
  if(ARG_FONT_FITS)
    foreach(family IN ITEMS "DejaVu Sans" "Noto Sans" "Liberation Sans" "Cantarell")
      foreach(scale IN ITEMS 1 1.25)
        string(MAKE_C_IDENTIFIER "${name}_fit_${family}_${scale}" fit)
        add_test(NAME ${fit} COMMAND ${PROJECT_SOURCE_DIR}/scripts/run-test.sh $<TARGET_FILE:${name}> --gtest_filter=*Fit*)
        set_tests_properties(${fit} PROPERTIES TIMEOUT 900
          ENVIRONMENT "${environment};PELORIX_TEST_FONT=${family};PELORIX_TEST_TEXT_SCALE=${scale}")
      endforeach()
    endforeach()
  endif()
endfunction()
