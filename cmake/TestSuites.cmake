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
#       [SECONDS pattern s...]     what a test takes in CI, its process's start and end included,
#                                  for the tests a gtest pattern names (the first that matches;
#                                  5 s for the others)
#       [PROPERTIES name value...] test properties for every entry)
#
# Each entry's TIMEOUT and the limit its runner gives each child follow from those seconds (see
# TestSuitesDiscover.cmake), times WFVORN_TEST_TIME_SCALE for a slower build.
#
# The list is read from the executable when CTest runs (as gtest_discover_tests' PRE_TEST
# does), and again only when the executable changes.
set(WFVORN_TEST_TIME_SCALE 1 CACHE STRING
    "Factor on every test entry's timeout and per-test limit (the ThreadSanitizer run is slower)")

if(NOT WFVORN_TEST_TIME_SCALE MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "WFVORN_TEST_TIME_SCALE must be a whole number from 1, not '${WFVORN_TEST_TIME_SCALE}'")
endif()

function(wfvorn_add_test_suites TARGET)
    cmake_parse_arguments(ARG "" "PREFIX;PART_SIZE" "EACH_ALONE;SECONDS;PROPERTIES" ${ARGN})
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
        "    set(WFVORN_SECONDS [==[${ARG_SECONDS}]==])\n"
        "    set(WFVORN_TIME_SCALE [==[${WFVORN_TEST_TIME_SCALE}]==])\n"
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

# Adds the main every test program shares (tests/support/TestMain.cpp, with the runner behind
# --one-process-per-test) and tells it where the one list of the skips and JUCE assertions it
# tolerates is. Only the main's own file is told, so the test files compile alike in every
# checkout.
function(wfvorn_add_test_main TARGET)
    set(support "${PROJECT_SOURCE_DIR}/tests/support")
    target_sources(${TARGET} PRIVATE
        "${support}/TestMain.cpp" "${support}/ForkedChild.cpp" "${support}/RunnerExceptions.cpp")
    set_source_files_properties("${support}/TestMain.cpp" TARGET_DIRECTORY ${TARGET} PROPERTIES
        COMPILE_DEFINITIONS "WFVORN_RUNNER_EXCEPTIONS_FILE=\"${support}/runner-exceptions.txt\"")
endfunction()
