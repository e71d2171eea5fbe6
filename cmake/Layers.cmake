# Every folder of src/ is one static library, found by glob so that adding a
# file needs no edit here. Game libraries may call each other, so executables
# link all of them as one rescanned group.

set(PC_ALL_LIBS "")

function(pc_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  set(PC_ALL_LIBS ${PC_ALL_LIBS} ${name} PARENT_SCOPE)
endfunction()

set(PC_THIRD_PARTY
  SQLite::SQLite3 nlohmann_json::nlohmann_json spdlog::spdlog CLI11::CLI11
  CURL::libcurl pugixml::pugixml Threads::Threads)

# Engine layer
set(PC_ENGINE_DIRS platform/engine platform/ui)
if(EMSCRIPTEN)
  list(APPEND PC_ENGINE_DIRS platform/web)
endif()
pc_library(pc_engine DIRS ${PC_ENGINE_DIRS} DEPS ${PC_THIRD_PARTY} ${CMAKE_DL_LIBS})
if(NOT EMSCRIPTEN)
  # The video decoder and FFmpeg behind it: a module the engine opens the first
  # time a video is prepared (VideoModule), found beside the executables, so
  # that FFmpeg's many libraries are not loaded at every start.
  file(GLOB PC_VIDEO_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/video/*.cpp)
  add_library(pc_video MODULE ${PC_VIDEO_SOURCES})
  target_include_directories(pc_video PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(pc_video PRIVATE PkgConfig::FFMPEG)
  set_target_properties(pc_video PROPERTIES PREFIX "" OUTPUT_NAME policecar_video
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(NOT PC_SANITIZE)
    # Everything it uses must come from the libraries it names, not from the executable.
    target_link_options(pc_video PRIVATE -Wl,-z,defs)
  endif()
endif()
pc_library(pc_tween DIRS platform/tween DEPS ${PC_THIRD_PARTY})
pc_library(pc_ads_sdk DIRS platform/ads DEPS ${PC_THIRD_PARTY})
# The notifications and the remote values count on the game's wall clock (WallClock).
pc_library(pc_cloud DIRS platform/cloud platform/net platform/notifications DEPS pc_engine ${PC_THIRD_PARTY} PkgConfig::HTTPLIB)
pc_library(pc_android DIRS platform/android DEPS ${PC_THIRD_PARTY})
pc_library(pc_physics DIRS platform/physics platform/vehicle DEPS ${PC_THIRD_PARTY} PkgConfig::BULLET)
# The desktop window, its renderer and its sound output.
if(NOT EMSCRIPTEN)
  pkg_check_modules(PC_IMGUI REQUIRED IMPORTED_TARGET imgui)
  pkg_check_modules(PC_SDL2 REQUIRED IMPORTED_TARGET sdl2)
  find_package(OpenGL REQUIRED)
endif()
pc_library(pc_view DIRS platform/view
  DEPS ${PC_THIRD_PARTY} PkgConfig::PC_IMGUI PkgConfig::PC_SDL2 OpenGL::GL ${CMAKE_DL_LIBS})

# Game code, scene data, the command
foreach(sub foundation levels carjump menus ads engagement services uimotion)
  pc_library(pc_game_${sub} DIRS ${sub} DEPS ${PC_THIRD_PARTY})
endforeach()
pc_library(pc_scenes DIRS scenes DEPS ${PC_THIRD_PARTY})

file(GLOB PC_APP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/*.cpp)
list(FILTER PC_APP_SOURCES EXCLUDE REGEX ".*/main\\.cpp$")
if(PC_APP_SOURCES)
  add_library(pc_app STATIC ${PC_APP_SOURCES})
  target_include_directories(pc_app PUBLIC ${CMAKE_SOURCE_DIR}/src)
  # The scenario verbs start local HTTP servers; the desktop front-end opens SDL.
  target_link_libraries(pc_app PUBLIC ${PC_THIRD_PARTY} PkgConfig::HTTPLIB PkgConfig::PC_SDL2)
  list(APPEND PC_ALL_LIBS pc_app)
endif()

add_library(pc_all INTERFACE)
target_link_libraries(pc_all INTERFACE "$<LINK_GROUP:RESCAN,${PC_ALL_LIBS}>" ${PC_THIRD_PARTY})
target_compile_definitions(pc_all INTERFACE PC_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
# Whatever links the engine may play a video: the module is built with it.
if(TARGET pc_video)
  add_dependencies(pc_all pc_video)
endif()

if(EXISTS ${CMAKE_SOURCE_DIR}/src/app/main.cpp)
  add_executable(policecar ${CMAKE_SOURCE_DIR}/src/app/main.cpp)
  target_link_libraries(policecar PRIVATE pc_all)
endif()

# The browser build has the game's page in place of tests and benchmarks (cmake/Web.cmake).
if(EMSCRIPTEN)
  return()
endif()

# Tests: each folder of tests/ is one GoogleTest executable; tests/support
# holds what they share.
enable_testing()
include(GoogleTest)
# Replaces the program's allocator to count it: never under a sanitizer.
if(NOT PC_SANITIZE)
  add_library(pc_malloc_counter OBJECT ${CMAKE_SOURCE_DIR}/tests/support/MallocCounter.cpp)
  target_include_directories(pc_malloc_counter PUBLIC ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(pc_malloc_counter PUBLIC PkgConfig::BULLET)
endif()
file(GLOB PC_TEST_DIRS LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tests/*)
list(REMOVE_ITEM PC_TEST_DIRS ${CMAKE_SOURCE_DIR}/tests/support)
foreach(dir IN LISTS PC_TEST_DIRS)
  if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
    # A folder with its own rules (a narrower link, extra test servers).
    add_subdirectory(${dir})
  elseif(IS_DIRECTORY ${dir})
    get_filename_component(sub ${dir} NAME)
    file(GLOB test_sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    if(test_sources)
      add_executable(test_${sub} ${test_sources})
      target_include_directories(test_${sub} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
      target_link_libraries(test_${sub} PRIVATE pc_all GTest::gtest GTest::gtest_main GTest::gmock)
      gtest_discover_tests(test_${sub} DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "PC_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    endif()
  endif()
endforeach()

# Scenario files run through the real command.
if(TARGET policecar)
  file(GLOB PC_SCENARIOS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/scenarios/*.scn)
  foreach(scn IN LISTS PC_SCENARIOS)
    get_filename_component(scn_name ${scn} NAME_WE)
    add_test(NAME scenario.${scn_name}
      COMMAND policecar scenario ${scn} --content ${CMAKE_SOURCE_DIR}/content)
  endforeach()
endif()

if(PC_BENCH AND NOT PC_SANITIZE)
  find_package(benchmark REQUIRED)
  set(PC_COUNTING_BENCHES engine_frame game_frame tween_move video_decode car_jump ramp_level ads_pump)
  file(GLOB PC_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  foreach(src IN LISTS PC_BENCH_SOURCES)
    get_filename_component(bname ${src} NAME_WE)
    add_executable(${bname} ${src})
    target_link_libraries(${bname} PRIVATE pc_all benchmark::benchmark)
    # The tests' header-only helpers (temporary folders) serve the benchmarks too.
    target_include_directories(${bname} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    # Benchmarks that count allocations count the whole malloc family.
    if(bname IN_LIST PC_COUNTING_BENCHES)
      target_link_libraries(${bname} PRIVATE pc_malloc_counter)
    endif()
  endforeach()
endif()
