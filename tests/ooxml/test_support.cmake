# The tests' workbook builder as a library of its own, so that builds without the tests
# (the fuzzing build writes its seed workbooks with it) can have it too.
if(NOT TARGET bm_ooxml_test_support)
    add_library(bm_ooxml_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/workbook_builder.cpp
                                             ${CMAKE_CURRENT_LIST_DIR}/zip_bomb.cpp)
    target_include_directories(bm_ooxml_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(bm_ooxml_test_support PUBLIC PkgConfig::LIBZIP bm_platform)
endif()
