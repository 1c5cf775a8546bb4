# Registers a GoogleTest executable with CTest: one CTest entry per test suite (a large suite in
# parts), each running its tests with --one-process-per-test, so that every test still runs in
# a process of its own (forked from one that did the start-up once) while the start-up is paid
# once per entry. `ctest -R Suite` runs a suite; one test runs as
# `<executable> --gtest_filter=Suite.Test` (add --one-process-per-test for the CTest way).
#
#   wfvorn_add_test_suites(TARGET
#       [PREFIX prefix]            prepended to every CTest name
#       [PART_SIZE n]              suites with more tests are run in parts of at most n (10)
#       [EACH_ALONE suite...]      suites whose tests each get an entry of their own, started
#                                  first (long tests that would hold up the end of a run)
#       [PROPERTIES name value...] test properties for every entry)
#
# The list is read from the executable when CTest runs (as gtest_discover_tests' PRE_TEST
# does), and again only when the executable changes.
function(wfvorn_add_test_suites TARGET)
    cmake_parse_arguments(ARG "" "PREFIX;PART_SIZE" "EACH_ALONE;PROPERTIES" ${ARGN})
    if(NOT ARG_PART_SIZE)
        set(ARG_PART_SIZE 10)
    endif()

    set(base "${CMAKE_CURRENT_BINARY_DIR}/${TARGET}_suites")
    set(tests_file "${base}_tests.cmake")
    set(script "${PROJECT_SOURCE_DIR}/cmake/TestSuitesDiscover.cmake")

    string(CONCAT content
        "if(EXISTS \"$<TARGET_FILE:${TARGET}>\")\n"
        "  if(NOT EXISTS \"${tests_file}\" OR\n"
        "     NOT \"${tests_file}\" IS_NEWER_THAN \"$<TARGET_FILE:${TARGET}>\" OR\n"
        "     NOT \"${tests_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR\n"
        "     NOT \"${tests_file}\" IS_NEWER_THAN \"${script}\")\n"
        "    set(WFVORN_EXECUTABLE [==[$<TARGET_FILE:${TARGET}>]==])\n"
        "    set(WFVORN_PREFIX [==[${ARG_PREFIX}]==])\n"
        "    set(WFVORN_PART_SIZE [==[${ARG_PART_SIZE}]==])\n"
        "    set(WFVORN_EACH_ALONE [==[${ARG_EACH_ALONE}]==])\n"
        "    set(WFVORN_PROPERTIES [==[${ARG_PROPERTIES}]==])\n"
        "    set(WFVORN_TESTS_FILE [==[${tests_file}]==])\n"
        "    include(\"${script}\")\n"
        "  endif()\n"
        "  include(\"${tests_file}\")\n"
        "else()\n"
        "  add_test(${TARGET}_NOT_BUILT ${TARGET}_NOT_BUILT)\n"
        "endif()\n")

    file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${content}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
