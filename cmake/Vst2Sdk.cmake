# The VST2 wrapper is built against Debian's clean-room fst header. JUCE looks for the
# Steinberg layout, so a generated include dir maps the two header names onto fst.
set(WFVORN_VST2_SDK_DIR "${CMAKE_BINARY_DIR}/vst2sdk")
foreach(header aeffect aeffectx)
    file(WRITE "${WFVORN_VST2_SDK_DIR}/pluginterfaces/vst2.x/${header}.h.in"
        "#pragma once\n#include <pluginterfaces/fst/${header}.h>\n")
    configure_file("${WFVORN_VST2_SDK_DIR}/pluginterfaces/vst2.x/${header}.h.in"
        "${WFVORN_VST2_SDK_DIR}/pluginterfaces/vst2.x/${header}.h" COPYONLY)
endforeach()

if(NOT EXISTS /usr/include/pluginterfaces/fst/aeffectx.h)
    message(FATAL_ERROR "The VST2 module needs Debian's fst-dev package (apt-get install fst-dev)")
endif()

juce_set_vst2_sdk_path("${WFVORN_VST2_SDK_DIR}")
