if(WIN32)
  # The main window and what it offers the script player and the module hosts.
  add_library(host STATIC _mainform.cpp mainformsites.cpp mainformsstp.cpp mainformsurfaces.cpp mainformlife.cpp mainformevents.cpp mainformballoons.cpp)
  target_sources(host PRIVATE mainformlinks.cpp mainformcharactertags.cpp mainformcommands.cpp mainformghostsite.cpp mainformheadlines.cpp)
  # The settings dialog.
  target_sources(host PRIVATE mainformconfig.cpp)
  # The menus and the developer commands.
  target_sources(host PRIVATE mainformmenu.cpp mainformmenufolders.cpp mainformdevelop.cpp)
  target_link_libraries(host PUBLIC host_settings balloonscript host_modules host_windows host_characters host_balloons host_services net)

  # The program: velmor.exe in the program folder, with the DLLs, the package and the languages.
  add_executable(velmor WIN32 velmor.cpp)
  target_link_libraries(velmor PRIVATE host ole32)
  velmor_stage(velmor)
  add_dependencies(velmor olvar rulo pendra selvin shiori tovani_package velmor_languages)
  # The ghost manager, the second character's window and the fades.
  target_sources(host PRIVATE mainformghosts.cpp keroform.cpp mainformfades.cpp)
  # The time check, the mail check and the wallpaper.
  target_sources(host PRIVATE mainformsntp.cpp mainformmail.cpp mainformwallpaper.cpp)
  # The tool windows: banner, load overlay, AI state, inspector.
  target_sources(host PRIVATE mainformwindows.cpp)
  # The downloads of the main window and the network update.
  target_sources(host PRIVATE mainformupdate.cpp)
endif()
