# Helpers shared by the folders' CMakeLists.

# lw_part_enabled(<folder> <var>): whether <folder> is among LW_PARTS.
function(lw_part_enabled folder var)
    if(LW_PARTS STREQUAL "all" OR folder IN_LIST LW_PARTS)
        set(${var} TRUE PARENT_SCOPE)
    else()
        set(${var} FALSE PARENT_SCOPE)
    endif()
endfunction()

# lw_part(<folder>): add the folder when it is selected and has a CMakeLists.txt.
macro(lw_part folder)
    get_filename_component(_lw_name ${folder} NAME)
    lw_part_enabled(${_lw_name} _lw_on)
    if(_lw_on AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt)
        add_subdirectory(${folder})
    endif()
endmacro()

# lw_sources(<var>): the folder's C++ sources and headers.
macro(lw_sources var)
    file(GLOB ${var} CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
endmacro()

# ThreadSanitizer's options for the tests (LW_TSAN builds): its reports
# fail the test; accesses that uninstrumented libraries (Qt, libpng, glib)
# make through its interceptors are not checked, since the locks of those
# libraries (futexes) are invisible to it; a test that starts a program
# (QProcess) forks while threads run; tests/tsan.supp holds what remains.
set(LW_TSAN_OPTIONS "ignore_noninstrumented_modules=1:die_after_fork=0:suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp:print_suppressions=0")

# lw_test(<name> LABELS <labels...> LIBS <libs...>): one GoogleTest executable
# built from every .cpp of the current folder, registered with CTest. Tests run
# on Qt's offscreen platform.
function(lw_test name)
    cmake_parse_arguments(T "" "" "LABELS;LIBS" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_executable(test_${name} ${srcs})
    target_link_libraries(test_${name} PRIVATE lwtestsupport ${T_LIBS} GTest::gtest GTest::gmock Qt6::Test)
    add_test(NAME ${name} COMMAND test_${name})
    set_tests_properties(${name} PROPERTIES
        LABELS "${T_LABELS}"
        TIMEOUT 600
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;ASAN_OPTIONS=detect_leaks=1;TSAN_OPTIONS=${LW_TSAN_OPTIONS}")
endfunction()

# lw_layer_root(<var> <name> <folders...>): an include root in the build tree
# holding only the named top-level folders (symbolic links to them). Code
# compiled with it reaches "folder/Header.h" of exactly those folders; an
# include of any other folder of the tree fails to build.
function(lw_layer_root var name)
    set(root ${PROJECT_BINARY_DIR}/layers/${name})
    file(MAKE_DIRECTORY ${root})
    foreach(folder ${ARGN})
        if(NOT IS_SYMLINK ${root}/${folder})
            file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
        endif()
    endforeach()
    set(${var} ${root} PARENT_SCOPE)
endfunction()

# lw_module_part(<folder> SOURCES <sources...> [SEES <folders...>]): the
# sources of one folder of the module library, compiled as an object library
# of their own that sees the platform, the folder itself and the module's
# folders it uses (SEES, the layers below it) and nothing else. The objects
# join lwFxjjthbtzCore (module/CMakeLists.txt), which every user of the
# module's code links.
function(lw_module_part folder)
    cmake_parse_arguments(M "" "" "SOURCES;SEES" ${ARGN})
    set(target lwFxjjthbtz_${folder})
    add_library(${target} OBJECT ${M_SOURCES})
    lw_layer_root(root ${folder} ${folder} ${M_SEES})
    target_include_directories(${target} PRIVATE ${root})
    target_link_libraries(${target} PRIVATE lwvcl lwLib lwfaLib Qt6::Core Qt6::Gui Qt6::Widgets)
    set_target_properties(${target} PROPERTIES
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    target_sources(lwFxjjthbtzCore INTERFACE $<TARGET_OBJECTS:${target}>)
endfunction()
