# What the build must know of the issue before building it: the fields of
# its manifest's [magazine] table that name the package, the command, the
# installed folder and the page. Each stands at the start of its line.
set(issue_manifest ${KOV_CONTENT_DIR}/issue.toml)
if(NOT EXISTS ${issue_manifest})
  message(FATAL_ERROR "${KOV_CONTENT_DIR}: no issue.toml; an issue folder holds its manifest")
endif()
function(kov_manifest_field key pattern out)
  file(STRINGS ${issue_manifest} line REGEX "^${key} *= *${pattern}")
  set(value "")
  if(line MATCHES "^${key} *= *${pattern}")
    set(value ${CMAKE_MATCH_1})
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
kov_manifest_field(name "\"([^\"]*)\"" KOV_ISSUE_NAME)
kov_manifest_field(issue "\"([^\"]*)\"" KOV_ISSUE_ISSUE)
kov_manifest_field(number "([0-9]+)" KOV_ISSUE_NUMBER)
kov_manifest_field(package "\"([a-z0-9][a-z0-9.+-]*)\"" KOV_ISSUE_PACKAGE)
if(KOV_ISSUE_NAME STREQUAL "" OR KOV_ISSUE_ISSUE STREQUAL "" OR KOV_ISSUE_NUMBER STREQUAL "")
  message(FATAL_ERROR "${issue_manifest}: [magazine] needs name, issue and number")
endif()
if(KOV_ISSUE_PACKAGE STREQUAL "")
  # kov-NAME-NUMBER, in the letters a Debian package name may hold.
  string(TOLOWER "kov-${KOV_ISSUE_NAME}-${KOV_ISSUE_NUMBER}" KOV_ISSUE_PACKAGE)
  string(REGEX REPLACE "[^a-z0-9.+-]+" "-" KOV_ISSUE_PACKAGE ${KOV_ISSUE_PACKAGE})
endif()
# "VANTORLIX Magazine, issue Seven", where the page and the package name it.
set(KOV_ISSUE_TITLE "${KOV_ISSUE_NAME} Magazine, issue ${KOV_ISSUE_ISSUE}")
# Where the package puts the issue folder, under /usr.
set(KOV_ISSUE_INSTALL_DIR lib/games/${KOV_ISSUE_PACKAGE}/issue${KOV_ISSUE_NUMBER})
