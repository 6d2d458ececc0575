# The Windows layer's services: links, programs and installers through the shell, task dialogs and the
# Common Item Dialogs. Included by the Windows build's platform library; the rules are OS-free and are also
# built on Linux, where the unit tests run them.
#
# The Win32 sources link: comctl32 (TaskDialogIndirect; the program's manifest must ask for Common Controls 6),
# ole32 (COM), uuid (the dialogs' class and interface ids), shell32 (ShellExecuteExW, SHCreateItemFromParsingName).
# They use the rules below.
set(PALUMENO_WINDOWS_RULES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/installer_command_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/item_dialog_setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/task_dialog_content.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windows_command_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_placement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/webview2_runtime_version.cpp
)
set(PALUMENO_WINDOWS_SERVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/item_dialog_picker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/os_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_launch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/task_dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wide_text.cpp
)
set(PALUMENO_WINDOWS_SERVICE_LIBRARIES comctl32 ole32 uuid shell32)
