# Build helpers shared by every target of the project.

find_program(KV_CCACHE ccache)
if(KV_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  # Precompiled headers and __DATE__ would otherwise defeat the cache.
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${KV_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()

# GNU ld spends about a second of processor time on each program that takes in the
# program library, and the tests are well over a hundred programs; lld links the
# same objects in a seventh of that. Linux only, where scripts/install-deps.sh
# installs it.
option(KV_USE_LLD "Link with lld where the compiler can use it" ON)
if(KV_USE_LLD AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" KV_HAVE_LLD)
  if(KV_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

set(KV_PCH_HEADER ${CMAKE_CURRENT_LIST_DIR}/kv_pch.h)

# One object library compiles the Qt precompiled header once; every target reuses it.
function(kv_setup_pch)
  if(TARGET kv_pch)
    return()
  endif()
  add_library(kv_pch OBJECT ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/kv_pch.cpp)
  kv_target_defaults(kv_pch)
  target_link_libraries(kv_pch PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::PrintSupport Qt6::Network Qt6::Xml)
  target_precompile_headers(kv_pch PRIVATE ${KV_PCH_HEADER})
endfunction()

function(kv_target_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_definitions(${target} PRIVATE QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /utf-8 /permissive-)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wno-missing-field-initializers)
  endif()
endfunction()

function(kv_use_pch target)
  kv_setup_pch()
  if(NOT target STREQUAL "kv_pch")
    target_precompile_headers(${target} REUSE_FROM kv_pch)
  endif()
endfunction()

# kv_add_library(name SOURCES ... LIBS ...): a static library with the project's defaults.
function(kv_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  kv_target_defaults(${name})
  target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::PrintSupport Qt6::Network Qt6::Xml ${ARG_LIBS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  kv_use_pch(${name})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
endfunction()

# kv_add_test(name SOURCES ... LIBS ...): one Qt Test executable, registered with CTest, run offscreen.
function(kv_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  kv_target_defaults(${name})
  target_link_libraries(${name} PRIVATE kv_testsupport Qt6::Test ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  kv_use_pch(${name})
  # The tests include their moc output themselves: the generated collection file is
  # empty and needs no precompiled header (loading it costs more than the file).
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
    TARGET_DIRECTORY ${name} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=de_DE.UTF-8;LC_ALL=C.UTF-8;KV_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# Adds every sub-folder of the given folder that has a CMakeLists.txt, in name order.
function(kv_add_subdirectories_in folder)
  # A new sub-folder changes the folder's time stamp, which makes CMake configure again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${folder})
  file(GLOB children RELATIVE ${folder} ${folder}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${folder}/${child} AND EXISTS ${folder}/${child}/CMakeLists.txt)
      add_subdirectory(${folder}/${child})
    endif()
  endforeach()
endfunction()
