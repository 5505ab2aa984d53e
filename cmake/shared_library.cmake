# libvyrdax.so: the C interface, the loader's entry points, and no symbol but those of the export list.

set(export_list ${PROJECT_SOURCE_DIR}/src/api/exports.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${export_list})
file(STRINGS ${export_list} vyrdax_exports REGEX "^ *[0-9]+ ")
list(TRANSFORM vyrdax_exports REPLACE "^ *[0-9]+ +" "")

set(version_script ${PROJECT_BINARY_DIR}/generated/exports.map)
list(JOIN vyrdax_exports ";\n    " symbols)
file(CONFIGURE OUTPUT ${version_script} CONTENT "{\n  global:\n    @symbols@;\n  local: *;\n};\n" @ONLY)

add_library(vyrdax SHARED src/api/library/entry.cpp)
target_include_directories(vyrdax PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>)
target_link_libraries(vyrdax PRIVATE $<LINK_LIBRARY:WHOLE_ARCHIVE,vyrdax_api>)
target_link_options(vyrdax PRIVATE
    LINKER:--version-script=${version_script},--no-undefined-version,--no-undefined,-z,relro,-z,now)
set_target_properties(vyrdax PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} LINK_DEPENDS ${version_script})
