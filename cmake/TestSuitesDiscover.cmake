# Run by CTest through the include file that wfvorn_add_test_suites() writes: lists the tests of
# WFVORN_EXECUTABLE and writes WFVORN_TESTS_FILE with one add_test() per suite or part of one.
#
# Times: each test has its seconds in CI (WFVORN_SECONDS, 5 by default) and each entry 10 more
# for its own start-up. The runner gives each child three times the longest of its entry's
# tests, at least 60 s. The entry's TIMEOUT is three times its seconds, at least 60 s, plus
# that limit once, so a test that hangs until it is killed still leaves the rest of the entry
# all its time (and the child's limit always ends before the entry's). Both are multiplied by
# WFVORN_TIME_SCALE.

cmake_policy(PUSH)
cmake_policy(SET CMP0057 NEW) # if(IN_LIST)

execute_process(
    COMMAND "${WFVORN_EXECUTABLE}" --gtest_list_tests
    OUTPUT_VARIABLE listing
    RESULT_VARIABLE result
    TIMEOUT 120)

if(NOT result EQUAL 0)
    message(FATAL_ERROR "Cannot list the tests of ${WFVORN_EXECUTABLE} (${result}):\n${listing}")
endif()

# The listing: "Suite." on a line, then "  Test" lines; parameterised ones carry a "  # ..." note.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(suites "")
set(suite "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE " +#.*$" "" line "${line}")
    if(line MATCHES "^([^ ].*)\\.$")
        set(suite "${CMAKE_MATCH_1}")
        list(APPEND suites "${suite}")
        set(tests_of_${suite} "")
    elseif(line MATCHES "^  ([^ ].*)$" AND suite)
        list(APPEND tests_of_${suite} "${CMAKE_MATCH_1}")
    endif()
endforeach()

# WFVORN_SECONDS as regular expressions: "pattern;seconds;pattern;seconds..." with gtest's
# '*' and '?'.
set(budget_patterns "")
set(budget_seconds "")
list(LENGTH WFVORN_SECONDS budget_items)
if(budget_items GREATER 0)
    math(EXPR last "${budget_items} - 1")
    foreach(i RANGE 0 ${last} 2)
        math(EXPR j "${i} + 1")
        list(GET WFVORN_SECONDS ${i} pattern)
        if(j GREATER last)
            message(FATAL_ERROR "SECONDS of ${WFVORN_EXECUTABLE}: no seconds after ${pattern}")
        endif()
        list(GET WFVORN_SECONDS ${j} seconds)
        if(NOT seconds MATCHES "^[1-9][0-9]*$")
            message(FATAL_ERROR "SECONDS of ${WFVORN_EXECUTABLE}: '${seconds}' after ${pattern} is no number of seconds")
        endif()
        string(REGEX REPLACE "([][.+^$(){}|\\\\])" "\\\\\\1" regex "${pattern}")
        string(REPLACE "*" ".*" regex "${regex}")
        string(REPLACE "?" "." regex "${regex}")
        list(APPEND budget_patterns "^${regex}$")
        list(APPEND budget_seconds ${seconds})
    endforeach()
endif()

function(wfvorn_seconds_of test out_var)
    set(seconds 5)
    set(i 0)
    foreach(regex IN LISTS budget_patterns)
        if(test MATCHES "${regex}")
            list(GET budget_seconds ${i} seconds)
            break()
        endif()
        math(EXPR i "${i} + 1")
    endforeach()
    set(${out_var} ${seconds} PARENT_SCOPE)
endfunction()

set(out "")
set(properties "")
foreach(item IN LISTS WFVORN_PROPERTIES)
    string(APPEND properties " [==[${item}]==]")
endforeach()

# One entry: the tests (full names) it runs and the filter that selects them.
macro(wfvorn_emit name filter cost tests_of_entry)
    set(entry_seconds 10)
    set(longest 0)
    foreach(test IN ITEMS ${tests_of_entry})
        wfvorn_seconds_of("${test}" seconds)
        math(EXPR entry_seconds "${entry_seconds} + ${seconds}")
        if(seconds GREATER longest)
            set(longest ${seconds})
        endif()
    endforeach()
    math(EXPR limit "3 * ${longest}")
    if(limit LESS 60)
        set(limit 60)
    endif()
    math(EXPR timeout "3 * ${entry_seconds}")
    if(timeout LESS 60)
        set(timeout 60)
    endif()
    math(EXPR limit "${limit} * ${WFVORN_TIME_SCALE}")
    math(EXPR timeout "${timeout} * ${WFVORN_TIME_SCALE} + ${limit}")
    string(APPEND out
        "add_test([==[${WFVORN_PREFIX}${name}]==] [==[${WFVORN_EXECUTABLE}]==] --one-process-per-test --timeout-per-test=${limit} [==[--gtest_filter=${filter}]==])\n"
        "set_tests_properties([==[${WFVORN_PREFIX}${name}]==] PROPERTIES COST ${cost} TIMEOUT ${timeout}${properties})\n")
endmacro()

foreach(suite IN LISTS suites)
    set(tests ${tests_of_${suite}})
    list(LENGTH tests count)

    set(full_names "")
    foreach(test IN LISTS tests)
        list(APPEND full_names "${suite}.${test}")
    endforeach()

    if(suite IN_LIST WFVORN_EACH_ALONE)
        foreach(test IN LISTS full_names)
            wfvorn_emit("${test}" "${test}" 1000 "${test}")
        endforeach()
    elseif(count LESS_EQUAL WFVORN_PART_SIZE)
        wfvorn_emit("${suite}" "${suite}.*" ${count} "${full_names}")
    else()
        math(EXPR parts "(${count} + ${WFVORN_PART_SIZE} - 1) / ${WFVORN_PART_SIZE}")
        math(EXPR size "(${count} + ${parts} - 1) / ${parts}")
        set(part 1)
        set(in_part "")
        foreach(test IN LISTS full_names)
            list(APPEND in_part "${test}")
            list(LENGTH in_part in_part_count)
            if(in_part_count EQUAL size)
                string(JOIN ":" filter ${in_part})
                wfvorn_emit("${suite}.part${part}" "${filter}" ${in_part_count} "${in_part}")
                math(EXPR part "${part} + 1")
                set(in_part "")
            endif()
        endforeach()
        if(in_part)
            list(LENGTH in_part in_part_count)
            string(JOIN ":" filter ${in_part})
            wfvorn_emit("${suite}.part${part}" "${filter}" ${in_part_count} "${in_part}")
        endif()
    endif()
endforeach()

file(WRITE "${WFVORN_TESTS_FILE}" "${out}")
cmake_policy(POP)
