# CPack runs this script after it has installed the package's files into its
# staging folder and before it builds the package from them.  The folders
# there were made under the builder's umask; Debian policy asks for mode 755
# on a package's folders, so they are set to that here.
file(GLOB_RECURSE korvane_staged LIST_DIRECTORIES true
     "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(korvane_path IN LISTS korvane_staged)
  if(IS_DIRECTORY "${korvane_path}" AND NOT IS_SYMLINK "${korvane_path}")
    file(CHMOD "${korvane_path}" PERMISSIONS
         OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
