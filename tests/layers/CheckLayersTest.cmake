# Runs CheckLayers.cmake on small trees of one file each: an include against the arrows must
# fail the check, one along them must pass.
# Usage: cmake -DCHECK=<CheckLayers.cmake> -DWORK=<scratch folder> -P CheckLayersTest.cmake
cmake_policy(VERSION 3.22)
# file | the include it holds | PASS or FAIL
set(cases
    "model/a.cpp|app/tfmain.h|FAIL"
    "model/a.cpp|controls/hexcore/hexbuffer.h|FAIL"
    "controls/hexcore/a.cpp|model/save/fosfile.h|FAIL"
    "controls/a.cpp|browser/nodepage.h|FAIL"
    "browser/a.cpp|edits/formspage.h|FAIL"
    "edits/a.cpp|app/tfmain.h|FAIL"
    "cli/a.cpp|controls/thexeditor.h|FAIL"
    "edits/a.cpp|../app/tfmain.h|FAIL"
    "tools/a.cpp|model/save/fosfile.h|FAIL"
    "app/a.cpp|edits/formspage.h|PASS"
    "app/tools/a.cpp|controls/hexcore/hexbuffer.h|PASS"
    "edits/a.cpp|browser/nodepage.h|PASS"
    "controls/a.cpp|controls/hexcore/hexbuffer.h|PASS"
    "controls/styled/a.h|model/save/fosfile.h|PASS"
    "cli/a.cpp|model/save/fosio.h|PASS"
    "model/a.cpp|fosfile.h|PASS"
)
set(wrong "")
set(n 0)
foreach(c IN LISTS cases)
    string(REPLACE "|" ";" parts "${c}")
    list(GET parts 0 file)
    list(GET parts 1 included)
    list(GET parts 2 expected)
    math(EXPR n "${n} + 1")
    set(tree "${WORK}/case${n}")
    file(REMOVE_RECURSE "${tree}")
    file(WRITE "${tree}/${file}" "#include <vector>\n#include \"${included}\"\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${tree} -P ${CHECK}
        RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
    if(result EQUAL 0)
        set(got PASS)
    else()
        set(got FAIL)
    endif()
    if(NOT got STREQUAL expected)
        list(APPEND wrong "${file} including \"${included}\": ${got}, expected ${expected} ${err}")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
if(wrong)
    list(JOIN wrong "\n  " text)
    message(FATAL_ERROR "CheckLayers.cmake judged wrongly:\n  ${text}")
endif()
message(STATUS "CheckLayers.cmake judged ${n} trees as expected")
