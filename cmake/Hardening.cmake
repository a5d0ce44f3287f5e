# The programs hardened against what a crafted image could make of a fault in them: a stack
# protector, _FORTIFY_SOURCE's checked copies and stack clash probes everywhere, and on ELF
# systems position-independent executables (static PIE where linked statically and the C library
# allows it, so the code and the fixed buffers hostile images fill have randomised addresses)
# whose relocations are made read-only at start (-z relro -z now). A sanitizer build goes
# without: it checks the same faults its own way. MSVC has its own defaults.
option(D88CUT_HARDEN "Stack protector, _FORTIFY_SOURCE, PIE and full RELRO" ON)
set(D88CUT_STATIC_PIE OFF)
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
    # -fPIE for every object; the programs are linked -static-pie (d88cut_link_static) or -pie.
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    add_link_options(-Wl,-z,relro -Wl,-z,now)
    if(NOT D88CUT_STATIC)
        add_link_options(-pie)
    else()
        # A static PIE needs the C library's self-relocating start file (rcrt1.o), which Debian's
        # glibc has for x86 but not for s390x or armhf: there the programs are static, not PIE.
        include(CheckCXXSourceCompiles)
        set(CMAKE_REQUIRED_FLAGS -fPIE)
        set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
        check_cxx_source_compiles("int main() { return 0; }" D88CUT_HAS_STATIC_PIE)
        unset(CMAKE_REQUIRED_FLAGS)
        unset(CMAKE_REQUIRED_LINK_OPTIONS)
        set(D88CUT_STATIC_PIE ${D88CUT_HAS_STATIC_PIE})
    endif()
endif()
