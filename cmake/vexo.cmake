# Helpers shared by every folder of the build.

# Adds each folder matching the given patterns that holds a CMakeLists.txt;
# the targets of folders in VEXO_FOLDERS_NOT_IN_ALL are built only when
# another target needs them.
function(vexo_add_folders)
  set(found "")
  foreach(pattern IN LISTS ARGN)
    file(GLOB dirs LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR}
         CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${pattern})
    foreach(dir IN LISTS dirs)
      if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${dir} AND EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
        list(APPEND found ${dir})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES found)
  list(SORT found)
  foreach(dir IN LISTS found)
    if(dir IN_LIST VEXO_FOLDERS_NOT_IN_ALL)
      add_subdirectory(${dir} EXCLUDE_FROM_ALL)
    else()
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# The compile flags of a test program's own code: built without
# optimization, in half the time or less; the code under test keeps the
# build's flags.
function(vexo_test_flags target)
  target_compile_options(${target} PRIVATE -O0)
  target_compile_definitions(${target} PRIVATE
    VEXO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VEXO_BINARY_DIR="${CMAKE_BINARY_DIR}"
    VEXO_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    VEXO_SYSCALL_SHIM="${CMAKE_BINARY_DIR}/tests/libvexo_syscall_shim.so")
endfunction()

# A test's time-out only catches a hang: it is scaled in the sanitizer
# build, whose tests run several times slower and, on a loaded machine, many
# times slower still, so that load never fails a test there. A hang still
# ends within 15 minutes (300 s x 3; 20 at most for a test given more), well
# inside CI's 90.
if(VEXO_SANITIZE)
  set(VEXO_TEST_TIMEOUT_SCALE_DEFAULT 3)
else()
  set(VEXO_TEST_TIMEOUT_SCALE_DEFAULT 1)
endif()
set(VEXO_TEST_TIMEOUT_SCALE ${VEXO_TEST_TIMEOUT_SCALE_DEFAULT} CACHE STRING
    "Factor applied to every test's time-out (default 3 in the sanitizer build, else 1)")
set(VEXO_SCALED_TIMEOUT_LIMIT 1200)

# vexo_test(<name> SOURCES <files...> LIBS <targets...> [X_SERVER] [OWN_PROGRAM]
#           [NORMAL_BUILD_ONLY] [TIMEOUT <seconds>] [LABELS <labels...>])
# One CTest entry <name>. The test files of one folder are linked into one
# program, <folder>_tests (tests/kestrun/setup: kestrun_setup_tests): linking
# a program with the libraries it tests costs more than compiling its file,
# so one link per folder instead of one per file makes the build much
# cheaper. <name> is the object library of the file's own code (so what a
# folder sets on <name>, definitions, include folders, dependencies, still
# applies to it) and the CTest entry <name> runs only the tests of its own
# SOURCES (VEXO_TEST_SOURCES, tests/support/source_tests.h). A file that
# brings its own main calls vexo::testsupport::RunTestsOfSources; a source
# listed by several tests of the folder is compiled once. OWN_PROGRAM: a
# program of its own, <name>_program, for a test that checks what its
# program links. NORMAL_BUILD_ONLY: a whole session of the programs, many
# times slower under the sanitizers than their parts' own tests, which run
# there; the sanitizer build leaves it out of its programs and lists it as
# disabled (label normal-build-only).
# Tests run without a display, with their own home and configuration folder
# so they never read or write the user's settings, and their temporary files
# below that home; X_SERVER runs the test under a virtual X server of its own
# instead.
function(vexo_test name)
  cmake_parse_arguments(T "X_SERVER;OWN_PROGRAM;NORMAL_BUILD_ONLY" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  set(sources "")
  foreach(source IN LISTS T_SOURCES)
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND sources ${source})
  endforeach()
  if(T_OWN_PROGRAM)
    set(program ${name}_program)
  else()
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" program "${folder}_tests")
  endif()
  set(left_out OFF)
  if(T_NORMAL_BUILD_ONLY)
    list(APPEND T_LABELS normal-build-only)
    if(VEXO_SANITIZE)
      set(left_out ON)
    endif()
  endif()
  if(left_out)
    # Still defined, for what the folder sets on <name>.
    add_library(${name} OBJECT EXCLUDE_FROM_ALL ${sources})
    set(command ${CMAKE_BINARY_DIR}/tests/${program})
  else()
    if(NOT TARGET ${program})
      add_executable(${program})
      set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    endif()
    get_target_property(linked ${program} VEXO_TEST_SOURCES)
    set(own ${sources})
    if(linked)
      list(REMOVE_ITEM own ${linked})
    endif()
    set_property(TARGET ${program} APPEND PROPERTY VEXO_TEST_SOURCES ${own})
    add_library(${name} OBJECT ${own})
    target_link_libraries(${program} PRIVATE ${name})
    set(command $<TARGET_FILE:${program}>)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} vexo_test_main GTest::gtest GTest::gmock)
  vexo_test_flags(${name})
  set_target_properties(${name} PROPERTIES VEXO_TEST ON)
  if(T_X_SERVER)
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/scripts/under-xvfb.sh ${command})
    set(platform xcb)
  else()
    add_test(NAME ${name} COMMAND ${command})
    set(platform offscreen)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  math(EXPR scaled "${T_TIMEOUT} * ${VEXO_TEST_TIMEOUT_SCALE}")
  if(scaled GREATER VEXO_SCALED_TIMEOUT_LIMIT AND T_TIMEOUT LESS VEXO_SCALED_TIMEOUT_LIMIT)
    set(scaled ${VEXO_SCALED_TIMEOUT_LIMIT})
  endif()
  if(scaled GREATER T_TIMEOUT)
    set(T_TIMEOUT ${scaled})
  endif()
  # The test's files lie below its home folder, as a user's do: its
  # temporary folders (and so the demo offices it writes) too.
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  file(MAKE_DIRECTORY ${home}/tmp)
  string(REPLACE ";" "\\;" listed "${sources}")
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    ENVIRONMENT "QT_QPA_PLATFORM=${platform};XDG_CONFIG_HOME=${home};HOME=${home};TMPDIR=${home}/tmp;VEXO_REGISTRY=${home}/registry.ini;VEXO_WINDOWS_DIR=${home}/windows;VEXO_TEST_SOURCES=${listed}")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
  vexo_test_cost(${name})
  if(left_out)
    set_tests_properties(${name} PROPERTIES DISABLED ON)
  endif()
endfunction()

# vexo_layered_headers(<folder patterns...>)
# Each target of the matching folders sees its own folder's headers (by their
# path from the source root) and passes them on to the targets that link it,
# and sees no other header of the tree: a library includes what the libraries
# it links offer, so an include against the layers fails to compile. The
# headers are offered through links to them under build/include/<folder>.
function(vexo_layered_headers)
  set(folders "")
  foreach(pattern IN LISTS ARGN)
    file(GLOB dirs LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${pattern})
    list(APPEND folders ${dirs})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  foreach(folder IN LISTS folders)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${folder}/CMakeLists.txt)
      continue()
    endif()
    get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR}/${folder} PROPERTY BUILDSYSTEM_TARGETS)
    string(REPLACE "/" "." root ${folder})
    set(root ${CMAKE_BINARY_DIR}/include/${root})
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root}/${folder})
    # A sub-folder without a build file of its own is part of the folder's
    # library (common/run_files); one with its own is a library of its own.
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/${folder} ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    foreach(header IN LISTS headers)
      get_filename_component(sub ${header} DIRECTORY)
      set(own TRUE)
      while(sub)
        if(EXISTS ${CMAKE_SOURCE_DIR}/${folder}/${sub}/CMakeLists.txt)
          set(own FALSE)
        endif()
        get_filename_component(sub ${sub} DIRECTORY)
      endwhile()
      if(own)
        get_filename_component(sub ${header} DIRECTORY)
        file(MAKE_DIRECTORY ${root}/${folder}/${sub})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder}/${header} ${root}/${folder}/${header} SYMBOLIC)
      endif()
    endforeach()
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
      elseif(NOT type STREQUAL "UTILITY")
        target_include_directories(${target} PUBLIC ${root})
      endif()
    endforeach()
  endforeach()
endfunction()

# vexo_whole_tree_headers(<folder patterns...>): the targets of the matching
# folders (tests, fuzz targets) see every header of the tree.
function(vexo_whole_tree_headers)
  foreach(pattern IN LISTS ARGN)
    file(GLOB dirs LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${pattern})
    foreach(folder IN LISTS dirs)
      if(EXISTS ${CMAKE_SOURCE_DIR}/${folder}/CMakeLists.txt)
        get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR}/${folder} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
          get_target_property(type ${target} TYPE)
          if(NOT type STREQUAL "UTILITY" AND NOT type STREQUAL "INTERFACE_LIBRARY")
            target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
          endif()
        endforeach()
      endif()
    endforeach()
  endforeach()
endfunction()
