# JUCE's recommended configuration flags end a Debug compile line with "-g -O0", which overrides
# whatever debug level the build asked for in CMAKE_<LANG>_FLAGS_DEBUG (the sanitizer build asks
# for line tables only, -g1, which halve the objects and speed up compiling and linking). Keep
# JUCE's optimisation levels and let the build's own flags decide the debug information.
set_property(TARGET juce_recommended_config_flags PROPERTY INTERFACE_COMPILE_OPTIONS
    "$<$<CONFIG:Debug>:-O0>" "$<$<CONFIG:Release>:-O3>")

# Most of a translation unit's compile time goes to JUCE's headers and the inline code they
# bring, so compiling a target's own sources in batches of `size` files (one translation unit
# each) takes a fraction of the time. JUCE's module sources stay as they are; the sources listed
# after EXCEPT (paths from the project's root) are compiled on their own: a file whose
# internal names clash with another's goes there.
file(GLOB WFVORN_JUCE_MODULE_SOURCES "${JUCE_MODULES_DIR}/*/*.cpp")

function(wfvorn_compile_in_batches target size)
    cmake_parse_arguments(ARG "" "" "EXCEPT" ${ARGN})
    list(TRANSFORM ARG_EXCEPT PREPEND "${PROJECT_SOURCE_DIR}/")
    set_source_files_properties(${WFVORN_JUCE_MODULE_SOURCES} ${ARG_EXCEPT} TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${size})
endfunction()
