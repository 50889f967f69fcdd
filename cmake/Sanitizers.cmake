# ASan and TSan apply to everything compiled in this tree, JUCE's module code included,
# so that races and memory faults inside framework callbacks are seen as well. They are
# compiled at -O1 with line tables only (-g1), as the sanitizers' own guides suggest: the
# reports keep their file and line, and the framework compiles in two thirds of the time.
if (NOT FIRMHOLD_SANITIZER STREQUAL "")
    add_compile_options (-O1 -g1)
endif()
if (FIRMHOLD_SANITIZER STREQUAL "address")
    add_compile_options (-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options (-fsanitize=address,undefined)
elseif (FIRMHOLD_SANITIZER STREQUAL "thread")
    add_compile_options (-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options (-fsanitize=thread)
elseif (NOT FIRMHOLD_SANITIZER STREQUAL "")
    message (FATAL_ERROR "Unknown FIRMHOLD_SANITIZER '${FIRMHOLD_SANITIZER}'")
endif()

# The undefined-behaviour checks double the framework's own compile (its largest module takes
# 130 s under both sanitizers, 70 s under ASan alone) and look at code that is not ours: the
# framework's module sources are built with ASan alone, so memory faults inside framework
# callbacks are still seen. Every file of this project keeps both. Called where the modules'
# sources are compiled (source properties belong to that folder).
function (firmhold_sanitize_framework_sources)
    if (NOT FIRMHOLD_SANITIZER STREQUAL "address")
        return()
    endif()
    foreach (_module IN LISTS ARGN)
        get_target_property (_sources juce::${_module} INTERFACE_SOURCES)
        set_source_files_properties (${_sources} PROPERTIES COMPILE_OPTIONS -fno-sanitize=undefined)
    endforeach()
endfunction()
