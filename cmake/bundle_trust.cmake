# The certificate and the id by which the library knows the maker's firmware bundle. Without them the build
# makes a development key pair, which never leaves the build tree, and sets `bundle_development_key`.

set(VYRDAX_BUNDLE_CERTIFICATE "" CACHE FILEPATH "PEM certificate that verifies the firmware bundle")
set(VYRDAX_BUNDLE_ID "" CACHE STRING "Id of the firmware bundle: 40 hexadecimal digits")

if(VYRDAX_BUNDLE_CERTIFICATE OR VYRDAX_BUNDLE_ID)
    string(LENGTH "${VYRDAX_BUNDLE_ID}" length)
    if(NOT EXISTS "${VYRDAX_BUNDLE_CERTIFICATE}" OR NOT length EQUAL 40
       OR NOT VYRDAX_BUNDLE_ID MATCHES "^[0-9A-Fa-f]+$")
        message(FATAL_ERROR "Give both VYRDAX_BUNDLE_CERTIFICATE (a file) and VYRDAX_BUNDLE_ID (40 hex digits)")
    endif()
    set(bundle_certificate ${VYRDAX_BUNDLE_CERTIFICATE})
    set(bundle_id ${VYRDAX_BUNDLE_ID})
else()
    set(bundle_development_key ${PROJECT_BINARY_DIR}/signing/key.pem)
    set(bundle_certificate ${PROJECT_BINARY_DIR}/signing/certificate.pem)
    if(NOT EXISTS ${bundle_development_key} OR NOT EXISTS ${bundle_certificate})
        find_program(OPENSSL_PROGRAM openssl REQUIRED)
        file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/signing)
        execute_process(
            COMMAND ${OPENSSL_PROGRAM} req -x509 -newkey rsa:1024 -nodes -days 3650
                    -subj "/CN=vyrdax development bundle"
                    -keyout ${bundle_development_key} -out ${bundle_certificate}
            ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
    endif()
    file(SHA1 ${bundle_certificate} bundle_id)
endif()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${bundle_certificate})
file(READ ${bundle_certificate} bundle_certificate_text)
set(bundle_trust_source ${PROJECT_BINARY_DIR}/generated/firmware/bundle_trust.cpp)
configure_file(${PROJECT_SOURCE_DIR}/src/firmware/bundle/bundle_trust.cpp.in ${bundle_trust_source} @ONLY)
