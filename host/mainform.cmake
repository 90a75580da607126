# The main window's settings, the language file and the protected passwords: no windows.h, so
# they are also built natively; the profile store comes from `foundation` on Windows.
add_library(host_settings STATIC
  languagefile.cpp
  mainformsettings.cpp
  passwordprotector.cpp
)
if(WIN32)
  target_sources(host_settings PRIVATE passwordprotector_win.cpp)
  target_link_libraries(host_settings PUBLIC foundation crypt32)
else()
  target_link_libraries(host_settings PUBLIC foundation_core)
endif()

if(WIN32)
  # The main window and what it offers the script player and the module hosts.
  add_library(host STATIC _mainform.cpp mainformsites.cpp mainformsstp.cpp mainformsurfaces.cpp mainformsntp.cpp mainformmail.cpp
    mainformwallpaper.cpp)
  # The characters' surfaces: the shell loader, regions, changes, painting and the animations.
  add_library(host_surfaces STATIC surfacemodel.cpp shellloader.cpp surfacehost.cpp animationengine.cpp)
  target_link_libraries(host_surfaces PUBLIC host_modules_core foundation_images classlib foundation)
  target_link_libraries(host PUBLIC host_settings host_script host_modules host_windows host_surfaces net)
  target_link_libraries(host PUBLIC host_sntpquery host_wallpaper)
endif()
