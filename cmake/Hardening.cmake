# The programs hardened against what a crafted image could make of a fault in them: a stack
# protector, _FORTIFY_SOURCE's checked copies and stack clash probes everywhere, and on ELF
# systems position-independent executables (static PIE where linked statically, so the code and
# the fixed buffers hostile images fill have randomised addresses) whose relocations are made
# read-only at start (-z relro -z now). A sanitizer build goes without: it checks the same faults
# its own way, and MSVC has its own defaults.
option(D88CUT_HARDEN "Stack protector, _FORTIFY_SOURCE, PIE and full RELRO" ON)
set(D88CUT_PIE OFF)
if(NOT D88CUT_HARDEN OR D88CUT_SANITIZE OR MSVC)
    return()
endif()

set(flags -fstack-protector-strong)
# Windows programs probe every stack page of a large frame anyway (___chkstk_ms), and MinGW-w64's
# GCC 12 fails on the flag with its unwind tables.
if(NOT WIN32)
    list(APPEND flags -fstack-clash-protection)
endif()
include(CheckCXXCompilerFlag)
foreach(flag IN LISTS flags)
    string(MAKE_C_IDENTIFIER "D88CUT_HAS${flag}" has)
    check_cxx_compiler_flag(${flag} ${has})
    if(${has})
        add_compile_options(${flag})
    endif()
endforeach()
# Linked too: MinGW-w64 brings the stack protector's library in only when the link is told.
if(D88CUT_HAS_fstack_protector_strong)
    add_link_options(-fstack-protector-strong)
endif()
# _FORTIFY_SOURCE needs optimisation, and some compilers predefine a level of their own.
add_compile_options(-U_FORTIFY_SOURCE "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>")

if(NOT WIN32 AND NOT APPLE)
    # -fPIE for every object; the link is -static-pie for a static program (d88cut_link_static),
    # -pie otherwise.
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    add_link_options(-Wl,-z,relro -Wl,-z,now)
    if(NOT D88CUT_STATIC)
        add_link_options(-pie)
    endif()
    set(D88CUT_PIE ON)
endif()
