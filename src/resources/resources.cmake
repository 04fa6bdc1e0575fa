# The program's resources: icons drawn from the SVG sources here and the tutorial's
# screenshots, produced at build time into ${CMAKE_BINARY_DIR}/resources/{ico,manual_img},
# which scripts/lay_out_resources.sh copies into the working folder.
find_package(Qt5 5.15 REQUIRED COMPONENTS Svg)

set(KIV_RESOURCE_SOURCES ${CMAKE_CURRENT_LIST_DIR})
set(KIV_RESOURCE_OUT ${CMAKE_BINARY_DIR}/resources)

add_executable(kiv_render_resources ${KIV_RESOURCE_SOURCES}/tools/render_resources.cpp)
target_link_libraries(kiv_render_resources PRIVATE Qt5::Gui Qt5::Svg)
# A build tool that runs during the build: keep the sanitizer and fuzzer flags out of it.
set_target_properties(kiv_render_resources PROPERTIES
  COMPILE_OPTIONS "-Wall;-Wextra" LINK_OPTIONS "" AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)

set(KIV_RESOURCE_FILES ico/ico.ico ico/png.png ico/export.png)
list(TRANSFORM KIV_RESOURCE_FILES PREPEND ${KIV_RESOURCE_OUT}/ OUTPUT_VARIABLE KIV_RESOURCE_OUTPUTS)

add_custom_command(
  OUTPUT ${KIV_RESOURCE_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:kiv_render_resources> ${KIV_RESOURCE_SOURCES} ${KIV_RESOURCE_OUT}
  DEPENDS kiv_render_resources ${KIV_RESOURCE_SOURCES}/ico.svg ${KIV_RESOURCE_SOURCES}/export.svg
  COMMENT "Drawing the icons and tutorial pictures"
  VERBATIM)
add_custom_target(kiv_resource_files ALL DEPENDS ${KIV_RESOURCE_OUTPUTS})
# Whoever builds the program or a window test gets the resources with it.
add_dependencies(kivaro kiv_resource_files)
add_dependencies(kivaro_app kiv_resource_files)

# The tutorial's screenshots: the real window, offscreen, in a scratch working folder. The
# tool is the program itself, so it runs after the application library and the icons.
add_executable(kiv_tutorial_shots ${KIV_RESOURCE_SOURCES}/tools/tutorial_shots.cpp)
target_link_libraries(kiv_tutorial_shots PRIVATE kivaro_app)
set(KIV_SHOT_FILES
  manual_img/0.1.jpg manual_img/0.2.jpg manual_img/2.1.png manual_img/2.2.png
  manual_img/3.1.png manual_img/3.2.png manual_img/3.3.png manual_img/4.png
  manual_img/5.1.png manual_img/5.2.png manual_img/5.3.png manual_img/5.4.png)
list(TRANSFORM KIV_SHOT_FILES PREPEND ${KIV_RESOURCE_OUT}/ OUTPUT_VARIABLE KIV_SHOT_OUTPUTS)
add_custom_command(
  OUTPUT ${KIV_SHOT_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:kiv_tutorial_shots> ${KIV_RESOURCE_OUT}
  DEPENDS kiv_tutorial_shots kiv_resource_files
  COMMENT "Taking the tutorial's screenshots"
  VERBATIM)
add_custom_target(kiv_tutorial_pictures ALL DEPENDS ${KIV_SHOT_OUTPUTS})
add_dependencies(kivaro kiv_tutorial_pictures)
