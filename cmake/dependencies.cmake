# Header-only libraries. For the mingw build they come from a staging folder that holds only
# their own include folders (never the system's /usr/include).
if(CMAKE_CROSSCOMPILING)
    set(FFB_HEADER_STAGING "${CMAKE_BINARY_DIR}/staging/include")
    foreach(dir nlohmann boost utf8cpp)
        if(NOT EXISTS "${FFB_HEADER_STAGING}/${dir}")
            file(MAKE_DIRECTORY "${FFB_HEADER_STAGING}")
            file(CREATE_LINK "/usr/include/${dir}" "${FFB_HEADER_STAGING}/${dir}" SYMBOLIC)
        endif()
    endforeach()
    add_library(ffb_headers INTERFACE)
    # utfcpp's own headers are included as its CMake package on Linux gives them: <utf8.h>.
    target_include_directories(ffb_headers SYSTEM INTERFACE "${FFB_HEADER_STAGING}"
                                                            "${FFB_HEADER_STAGING}/utf8cpp")
    # Asio's sockets are Winsock 2; with these, code that uses Boost.Asio/Beast links for
    # Windows as it stands.
    target_link_libraries(ffb_headers INTERFACE ws2_32 mswsock)
else()
    find_package(nlohmann_json 3 REQUIRED)
    find_package(Boost 1.81 REQUIRED)
    find_package(utf8cpp REQUIRED)
    add_library(ffb_headers INTERFACE)
    target_link_libraries(ffb_headers INTERFACE nlohmann_json::nlohmann_json Boost::headers
                                                utf8cpp)
endif()

# SDL2 and GoogleTest for Windows are built once per machine with mingw and cached; the
# folders they are installed in join the search root, so find_package works as on Linux.
if(CMAKE_CROSSCOMPILING)
    set(ffb_windows_libraries sdl2)
    set(ffb_package_sdl2 SDL2)
    set(ffb_package_gtest GTest)
    if(FFB_BUILD_TESTS)
        list(APPEND ffb_windows_libraries gtest)
    endif()
    # A changed patch of SDL2's is a new build of it: the build configures anew.
    file(GLOB ffb_sdl2_patches CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/sdl2-*.patch)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ffb_sdl2_patches})
    foreach(library ${ffb_windows_libraries})
        execute_process(
            COMMAND ${PROJECT_SOURCE_DIR}/cmake/build-windows-dep.sh ${library}
            OUTPUT_VARIABLE prefix OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "building ${library} for Windows failed")
        endif()
        # A new key (another source, patch or compiler) means a new folder: the package that
        # the last configure found in the old one is looked up again.
        if(NOT "${prefix}" STREQUAL "${FFB_WINDOWS_PREFIX_${library}}")
            unset(${ffb_package_${library}}_DIR CACHE)
        endif()
        set(FFB_WINDOWS_PREFIX_${library} ${prefix} CACHE INTERNAL "")
        list(APPEND CMAKE_FIND_ROOT_PATH ${prefix})
    endforeach()
endif()

# The fuzz targets reach no wheel, so their build needs no SDL2.
# On Linux the system's shared libSDL2-2.0.so.0: the player's updates bring SDL's support for
# new wheels, and only the back-ends SDL loads at run time come into the process. On Windows
# the one static program holds SDL2 (the cached build has only the static library).
if(NOT FFB_FUZZ)
    find_package(SDL2 REQUIRED)
    if(WIN32)
        set(FFB_SDL2 SDL2::SDL2-static)
    else()
        set(FFB_SDL2 SDL2::SDL2)
    endif()
endif()

find_package(Threads REQUIRED)
