# Run by CTest through the include file that wfvorn_add_test_suites() writes: lists the tests of
# WFVORN_EXECUTABLE and writes WFVORN_TESTS_FILE with one add_test() per suite or part of one.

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

set(out "")
set(properties "")
foreach(item IN LISTS WFVORN_PROPERTIES)
    string(APPEND properties " [==[${item}]==]")
endforeach()

macro(wfvorn_emit name filter cost)
    string(APPEND out
        "add_test([==[${WFVORN_PREFIX}${name}]==] [==[${WFVORN_EXECUTABLE}]==] --one-process-per-test [==[--gtest_filter=${filter}]==])\n"
        "set_tests_properties([==[${WFVORN_PREFIX}${name}]==] PROPERTIES COST ${cost}${properties})\n")
endmacro()

foreach(suite IN LISTS suites)
    set(tests ${tests_of_${suite}})
    list(LENGTH tests count)

    if(suite IN_LIST WFVORN_EACH_ALONE)
        foreach(test IN LISTS tests)
            wfvorn_emit("${suite}.${test}" "${suite}.${test}" 1000)
        endforeach()
    elseif(count LESS_EQUAL WFVORN_PART_SIZE)
        wfvorn_emit("${suite}" "${suite}.*" ${count})
    else()
        math(EXPR parts "(${count} + ${WFVORN_PART_SIZE} - 1) / ${WFVORN_PART_SIZE}")
        math(EXPR size "(${count} + ${parts} - 1) / ${parts}")
        set(part 1)
        set(filter "")
        set(inPart 0)
        foreach(test IN LISTS tests)
            if(filter)
                string(APPEND filter ":")
            endif()
            string(APPEND filter "${suite}.${test}")
            math(EXPR inPart "${inPart} + 1")
            if(inPart EQUAL size)
                wfvorn_emit("${suite}.part${part}" "${filter}" ${inPart})
                math(EXPR part "${part} + 1")
                set(filter "")
                set(inPart 0)
            endif()
        endforeach()
        if(filter)
            wfvorn_emit("${suite}.part${part}" "${filter}" ${inPart})
        endif()
    endif()
endforeach()

file(WRITE "${WFVORN_TESTS_FILE}" "${out}")
cmake_policy(POP)
