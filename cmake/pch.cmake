# Precompiled headers: the standard headers most files include, in the
# tests the test framework and in window code the common Qt widgets, are
# parsed once per set of compile flags instead of once per file. A carrier
# target with the flags of its kind builds them and the targets of that kind
# reuse its result. A precompiled header serves only the flags it was built
# with (gcc warns and parses the headers again, clang refuses it): Qt makes
# its users position-independent like a library, and a library with compile
# options of its own (the fuzz targets' instrumentation) builds its own.
#
# gcc builds the libraries without them: in optimized code loaded from a
# precompiled header it loses track of what lies in system headers and warns
# about the standard library's own code.

set(vexo_pch_standard
  <algorithm> <array> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <fstream> <functional> <map>
  <memory> <optional> <set> <sstream> <stdexcept> <string> <string_view> <utility> <vector>)
set(vexo_pch_qt
  <QApplication> <QBoxLayout> <QCheckBox> <QComboBox> <QDialog> <QGroupBox> <QLabel> <QLineEdit>
  <QPlainTextEdit> <QPushButton> <QTableWidget> <QTimer> <QWidget>)
# Only the tests' headers hold <filesystem>: it brings std::quoted, which a
# library's own quoted() must not meet where its file does not ask for it.
set(vexo_pch_test_framework <filesystem> <gtest/gtest.h>)

# vexo_pch_headers(<variable> <lists...>): the headers of the given lists,
# for C++ files only.
function(vexo_pch_headers variable)
  set(headers "")
  foreach(list IN LISTS ARGN)
    list(APPEND headers ${vexo_pch_${list}})
  endforeach()
  list(TRANSFORM headers REPLACE "^(.+)$" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")
  set(${variable} ${headers} PARENT_SCOPE)
endfunction()

set(vexo_pch_source ${CMAKE_BINARY_DIR}/pch/carrier.cpp)
file(CONFIGURE OUTPUT ${vexo_pch_source} CONTENT "// Builds precompiled headers that other targets reuse.\n")

# clang records the times of the headers in a precompiled header and refuses
# it when they differ, so one taken from the compiler cache into a fresh
# build folder would fail.
function(vexo_pch_without_timestamps target)
  target_compile_options(${target} PRIVATE "$<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>")
endfunction()

# vexo_pch_carrier(<name> TEST|LIBRARY QT|PLAIN)
function(vexo_pch_carrier name kind toolkit)
  add_library(${name} OBJECT ${vexo_pch_source})
  set(lists standard)
  if(kind STREQUAL TEST)
    # Position-independent like the object libraries of the test files
    # (cmake/vexo.cmake).
    vexo_test_flags(${name})
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
    list(APPEND lists test_framework)
  endif()
  if(toolkit STREQUAL QT)
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
    list(APPEND lists qt)
  endif()
  vexo_pch_headers(headers ${lists})
  target_precompile_headers(${name} PRIVATE ${headers})
  vexo_pch_without_timestamps(${name})
endfunction()

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(VEXO_PCH_LIBRARIES ON)
  vexo_pch_carrier(vexo_pch_library LIBRARY PLAIN)
  vexo_pch_carrier(vexo_pch_qt_library LIBRARY QT)
endif()
vexo_pch_carrier(vexo_pch_test TEST PLAIN)
vexo_pch_carrier(vexo_pch_qt_test TEST QT)

# vexo_qt_of(<variable> <target>): WIDGETS when the target compiles against
# Qt's widgets, directly or through the libraries it links; OTHER when only
# against other parts of Qt; else NONE.
function(vexo_qt_of variable target)
  set(pending ${target})
  set(seen "")
  set(found NONE)
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(current STREQUAL "Qt6::Widgets")
      set(found WIDGETS)
      break()
    elseif(current MATCHES "^Qt6::")
      set(found OTHER)
    elseif(TARGET ${current})
      get_target_property(imported ${current} IMPORTED)
      if(imported)
        continue()
      endif()
      set(links "")
      if(current STREQUAL target)
        get_target_property(links ${current} LINK_LIBRARIES)
      endif()
      get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
      foreach(link IN LISTS links interface)
        # Link-only entries bring no headers.
        if(link AND NOT link MATCHES "^\\$<LINK_ONLY:")
          list(APPEND pending ${link})
        endif()
      endforeach()
    endif()
  endwhile()
  set(${variable} ${found} PARENT_SCOPE)
endfunction()

# vexo_pch(<folder patterns...>): gives the libraries and test programs of the
# matching folders their precompiled headers; run once every target exists.
function(vexo_pch)
  get_property(common_options DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY COMPILE_OPTIONS)
  foreach(pattern IN LISTS ARGN)
    file(GLOB dirs LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${pattern})
    foreach(folder IN LISTS dirs)
      if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${folder}/CMakeLists.txt)
        continue()
      endif()
      get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR}/${folder} PROPERTY BUILDSYSTEM_TARGETS)
      foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(test ${target} VEXO_TEST)
        vexo_qt_of(qt ${target})
        if(qt STREQUAL WIDGETS)
          set(carrier_qt _qt)
        else()
          set(carrier_qt "")
        endif()
        get_target_property(options ${target} COMPILE_OPTIONS)
        if(test)
          # A test may add options of its own; those go without.
          if(options STREQUAL "${common_options};-O0")
            target_precompile_headers(${target} REUSE_FROM vexo_pch${carrier_qt}_test)
          endif()
        elseif(VEXO_PCH_LIBRARIES AND type MATCHES "^(STATIC|SHARED|OBJECT)_LIBRARY$")
          get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
          if(options STREQUAL common_options AND NOT visibility)
            target_precompile_headers(${target} REUSE_FROM vexo_pch${carrier_qt}_library)
          else()
            # Its own only where enough files repay the cost.
            get_target_property(sources ${target} SOURCES)
            list(FILTER sources INCLUDE REGEX "\\.cpp$")
            list(LENGTH sources count)
            if(count GREATER_EQUAL 8)
              set(lists standard)
              if(qt STREQUAL WIDGETS)
                list(APPEND lists qt)
              endif()
              vexo_pch_headers(headers ${lists})
              target_precompile_headers(${target} PRIVATE ${headers})
              vexo_pch_without_timestamps(${target})
            endif()
          endif()
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()
