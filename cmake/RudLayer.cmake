# One library per layer: every .cpp under src/<layer>/ (sub-folders included)
# belongs to it, so adding a file needs no edit here.  Sub-folders named in
# EXCLUDE (such as the Qt presenter) are left to their own targets.
function(rud_layer name)
  cmake_parse_arguments(L "" "" "DEPENDS;EXCLUDE;LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  foreach(ex IN LISTS L_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "/${name}/${ex}/")
  endforeach()
  add_library(rud_${name} STATIC ${sources})
  target_include_directories(rud_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(rud_${name} PUBLIC ${L_DEPENDS} ${L_LIBS})
endfunction()

# One test program per layer from tests/<layer>/*.cpp (sub-folders included);
# every test carries the layer's label plus any EXTRA labels.
function(rud_layer_tests layer)
  cmake_parse_arguments(T "" "" "LIBS;LABELS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${layer}/*.cpp)
  foreach(ex IN LISTS T_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "/${layer}/${ex}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(test_${layer} ${sources})
  target_include_directories(test_${layer} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(test_${layer} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(test_${layer}
    PROPERTIES LABELS "${layer};${T_LABELS}"
    DISCOVERY_TIMEOUT 60)
endfunction()
