# The maker's numbers. The defaults are for development; a product build gives its own.

set(VYRDAX_USB_VENDOR_ID "0x1209" CACHE STRING "USB vendor id of the devices")
set(VYRDAX_MAC_PREFIX "0x025644" CACHE STRING "First three bytes of the devices' MAC addresses")

configure_file(${PROJECT_SOURCE_DIR}/src/platform/build_settings.h.in
               ${PROJECT_BINARY_DIR}/generated/platform/build_settings.h)
