# The maker's numbers. The defaults are for development; a product build gives its own.

set(VYRDAX_USB_VENDOR_ID "0x1209" CACHE STRING "USB vendor id of the devices")
set(VYRDAX_MAC_PREFIX "0x025644" CACHE STRING "First three bytes of the devices' MAC addresses")

configure_file(${PROJECT_SOURCE_DIR}/src/platform/build_settings.h.in
               ${PROJECT_BINARY_DIR}/generated/platform/build_settings.h)

# The script that vyrdaxRovlScriptLoad loads: a file of exactly 2,048 bytes. Without one that call fails.
set(VYRDAX_BUILTIN_SCRIPT "" CACHE FILEPATH "Script image of 2048 bytes that the library carries")
set(builtin_script_header ${PROJECT_BINARY_DIR}/generated/driver/built_in_script.h)
set(builtin_script_text "// Made by the build from VYRDAX_BUILTIN_SCRIPT.\n#pragma once\n")
if(VYRDAX_BUILTIN_SCRIPT)
    file(SIZE ${VYRDAX_BUILTIN_SCRIPT} builtin_script_size)
    if(NOT builtin_script_size EQUAL 2048)
        message(FATAL_ERROR "VYRDAX_BUILTIN_SCRIPT must hold 2048 bytes, not ${builtin_script_size}")
    endif()
    file(READ ${VYRDAX_BUILTIN_SCRIPT} builtin_script_hex HEX)
    string(REGEX REPLACE "(..)" "0x\\1," builtin_script_bytes ${builtin_script_hex})
    string(APPEND builtin_script_text "#define VYRDAX_BUILTIN_SCRIPT_BYTES ${builtin_script_bytes}\n")
endif()
file(CONFIGURE OUTPUT ${builtin_script_header} CONTENT "${builtin_script_text}")
