# Joins the dashboard page from its parts into the one file the program serves.
#   cmake -DMARKUP=<page.html> -DPARTS=<name,name,...> -DVERSION=<x.y.z> -DOUTPUT=<dashboard.html>
#         -P join_page.cmake
# Each line of MARKUP that reads `<!-- part: NAME -->` is replaced by the file NAME beside it,
# as it stands, and @PROJECT_VERSION@ by VERSION (the footer's). PARTS is what the build lists
# (and watches): every part it lists must be placed exactly once and every placed part listed,
# so a part can be neither forgotten by the build nor left out of the page. Nothing is written
# unless the whole page is joined.
cmake_minimum_required(VERSION 3.25)

foreach(variable MARKUP PARTS VERSION OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "join_page.cmake needs -D${variable}=...")
    endif()
endforeach()

get_filename_component(folder "${MARKUP}" DIRECTORY)
string(REPLACE "," ";" listed "${PARTS}")
file(READ "${MARKUP}" rest)
set(page "")
set(placed "")
while(TRUE)
    string(REGEX MATCH "<!-- part: ([^ \n]+) -->\n" placeholder "${rest}")
    if(placeholder STREQUAL "")
        break()
    endif()
    set(name "${CMAKE_MATCH_1}")
    if(NOT name IN_LIST listed)
        message(FATAL_ERROR "${MARKUP} places ${name}, which the build does not list")
    endif()
    if(name IN_LIST placed)
        message(FATAL_ERROR "${MARKUP} places ${name} twice")
    endif()
    if(NOT EXISTS "${folder}/${name}" OR IS_DIRECTORY "${folder}/${name}")
        message(FATAL_ERROR "the page's part ${folder}/${name} is missing")
    endif()
    list(APPEND placed "${name}")
    file(READ "${folder}/${name}" part)
    if(NOT part MATCHES "\n$")
        string(APPEND part "\n")
    endif()
    string(FIND "${rest}" "${placeholder}" at)
    string(SUBSTRING "${rest}" 0 ${at} before)
    string(LENGTH "${placeholder}" length)
    math(EXPR after "${at} + ${length}")
    string(SUBSTRING "${rest}" ${after} -1 rest)
    string(APPEND page "${before}${part}")
endwhile()
string(APPEND page "${rest}")
string(REPLACE "@PROJECT_VERSION@" "${VERSION}" page "${page}")

foreach(name IN LISTS listed)
    if(NOT name IN_LIST placed)
        message(FATAL_ERROR "${MARKUP} has no place for ${name}")
    endif()
endforeach()
file(WRITE "${OUTPUT}" "${page}")
