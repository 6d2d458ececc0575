; The per-user installer of Palumeno for Windows x86-64. scripts/package-windows.sh builds it with makensis and
; defines VERSION, VERSION4 (four numbers), PROGRAM (the stamped program), LOADER (the WebView2 loader), ICON and
; OUTFILE.
;
; Besides NSIS's own /S (silent) and /D=<folder>, the program's updater passes:
;   /P       passive: no questions, only the progress, the window closes by itself
;   /R       start the program when the installation succeeded
;   /UPDATE  an update of an installed program: install where it is, after the running one has ended
;   /ARGS    everything after it is handed to the program that /R starts
Unicode true
Target amd64-unicode
ManifestSupportedOS all
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh

!define APP "Palumeno"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"
!define SETTINGS_KEY "Software\${APP}"

Name "${APP}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\${APP}"
InstallDirRegKey HKCU "${SETTINGS_KEY}" "InstallDir"
ShowInstDetails nevershow
ShowUninstDetails nevershow
BrandingText "${APP} ${VERSION}"

VIProductVersion "${VERSION4}"
VIAddVersionKey /LANG=1033 "ProductName" "${APP}"
VIAddVersionKey /LANG=1033 "CompanyName" "${APP}"
VIAddVersionKey /LANG=1033 "FileDescription" "${APP} installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${APP}"

Var Passive
Var Restart
Var Update
Var ProgramArguments

Page directory skipWhenUnattended
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetShellVarContext current
  ${GetParameters} $0
  ; Only what comes before /ARGS is the installer's: the program's own arguments may look like options too.
  ClearErrors
  ${WordFind} "$0" "/ARGS" "E+1{" $1
  ${If} ${Errors}
    StrCpy $1 "$0"
    StrCpy $ProgramArguments ""
  ${Else}
    ${WordFind} "$0" "/ARGS" "+1}" $ProgramArguments
  ${EndIf}
  StrCpy $1 " $1 "
  ${WordFind} "$1" " /P " "E#" $2
  ${IfNot} ${Errors}
    StrCpy $Passive 1
    SetAutoClose true
  ${EndIf}
  ClearErrors
  ${WordFind} "$1" " /R " "E#" $2
  ${IfNot} ${Errors}
    StrCpy $Restart 1
  ${EndIf}
  ClearErrors
  ${WordFind} "$1" " /UPDATE " "E#" $2
  ${IfNot} ${Errors}
    StrCpy $Update 1
  ${EndIf}
  ClearErrors
FunctionEnd

Function skipWhenUnattended
  ${If} $Passive == 1
  ${OrIf} $Update == 1
    Abort
  ${EndIf}
FunctionEnd

; The program that asked for the update ends right after starting this installer; its file stays locked until it
; has. Wait up to 30 s for it, then let the copy below report what still holds it.
Function waitForProgramToEnd
  ${IfNot} ${FileExists} "$INSTDIR\palumeno.exe"
    Return
  ${EndIf}
  StrCpy $3 0
  ${Do}
    ClearErrors
    FileOpen $4 "$INSTDIR\palumeno.exe" a
    ${IfNot} ${Errors}
      FileClose $4
      Return
    ${EndIf}
    IntOp $3 $3 + 1
    ${If} $3 > 120
      Return
    ${EndIf}
    Sleep 250
  ${Loop}
FunctionEnd

Section "${APP}"
  SetOutPath "$INSTDIR"
  Call waitForProgramToEnd
  SetOverwrite on
  File "/oname=palumeno.exe" "${PROGRAM}"
  File "/oname=WebView2Loader.dll" "${LOADER}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\palumeno.exe"

  WriteRegStr HKCU "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${APP}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\palumeno.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function .onInstSuccess
  ${If} $Restart == 1
    Exec '"$INSTDIR\palumeno.exe"$ProgramArguments'
  ${EndIf}
FunctionEnd

; The program's profile (the till's settings and the web view's data) is the user's and stays.
Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${APP}.lnk"
  Delete "$INSTDIR\palumeno.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\uninstall.exe"
  ; A folder that is the current one cannot go.
  SetOutPath "$TEMP"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "${SETTINGS_KEY}"
SectionEnd
