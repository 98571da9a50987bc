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
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;ASAN_OPTIONS=detect_leaks=1")
endfunction()
