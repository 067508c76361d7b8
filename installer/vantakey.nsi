; Vantakey installer (NSIS 3, Modern UI 2). Built by tools/package.sh:
;   makensis -DVERSION=2.0 -DSTAGE=<dir with the files> -DOUTFILE=<setup.exe> vantakey.nsi
; STAGE holds vkmanager.exe, vkhook64.exe and vkgate.dll, vkhook32.exe and
; vkgate32.dll (the hook hosts and their libraries), README.md, LICENSE, LICENSE.txt (CRLF,
; for the licence page), help\ and docs\screenshots\ (the README's pictures).

!ifndef VERSION
  !error "VERSION is not defined (-DVERSION=...)"
!endif
!ifndef STAGE
  !error "STAGE is not defined (-DSTAGE=...)"
!endif
!ifndef OUTFILE
  !define OUTFILE "vantakey-${VERSION}-setup.exe"
!endif

Unicode true
; The deliverables are 64-bit; a 64-bit installer sees the real Program Files
; and the 64-bit registry without redirection.
Target amd64-unicode

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"
!include "WinMessages.nsh"

!define PRODUCT "Vantakey"
!define MANAGER_EXE "vkmanager.exe"
!define GUARD_EXE "vkguard.exe"
; Stopping Vantakey. The hook hosts outlive the manager and start each other
; again when one is ended, and the manager refuses a close request, so
; neither closing a window nor ending a process stops the protection. The
; installer's way: it creates a named section in the global namespace, which
; only a process with SeCreateGlobalPrivilege (an administrator's elevated
; program, a service) may create from a user's session, so no ordinary
; program of the user can stop Vantakey this way. Every Vantakey process
; looks for it four times a second; on seeing it, the hosts remove their
; hooks and end, and the manager saves and exits as after Exit. The section
; lives as long as the installer holds its handle.
!define STOP_NAME "Global\VantakeyStop"
; The manager's tray window names its process, which the installer waits for.
!define MANAGER_CLASS "VantakeyClass"
!define MANAGER_TITLE "vk"
; Held for as long as each of them runs: the manager's instance mutex and the
; two hosts' mutexes. Gone once all three processes have ended.
!define MANAGER_MUTEX "Vantakey"
!define HOST64_MUTEX "Vantakey.hook64"
!define HOST32_MUTEX "Vantakey.hook32"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "vk"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define RUNNING_TEXT "Vantakey is running and did not exit when asked. Please exit it from its notification-area icon (right-click, Vantakey Manager, Exit) and click Retry."
; How long Vantakey gets to end once asked: 60 x 250 ms.
!define EXIT_POLLS 60
; How long the manager's process may take to end once its instance mutex is
; gone (it still unloads its libraries and the runtime).
!define PROCESS_EXIT_MS 15000

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
; The hooks, the Run value under HKLM and Program Files all need it.
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 The Vantakey developers"

!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC
; The installer runs elevated, and a manager started from it directly would
; be elevated too: its objects and its first save would be made with an
; administrator's rights, not with the ones every later start has. So the
; finish page starts it the way the Run value at logon does, as the user.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start Vantakey now"
!define MUI_FINISHPAGE_RUN_FUNCTION StartManagerAsUser

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; Sets $0 to 1 while a Vantakey process runs: one of the three mutexes
; exists (OpenMutexW with SYNCHRONIZE succeeds).
!macro MutexExists NAME
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${NAME}") p .r4'
  ${If} $4 P<> 0
    System::Call 'kernel32::CloseHandle(p r4)'
    StrCpy $0 1
  ${EndIf}
!macroend
!macro VantakeyRunning
  StrCpy $0 0
  !insertmacro MutexExists "${MANAGER_MUTEX}"
  !insertmacro MutexExists "${HOST64_MUTEX}"
  !insertmacro MutexExists "${HOST32_MUTEX}"
!macroend

; ---- Waiting for the manager's process ---------------------------------------
; The manager's files stay in use until its process has ended, and a manager
; started before that meets the old one's instance mutex and exits without a
; word. So an upgrade waits for the process itself. Two functions (the macro makes the uninstaller's "un."
; pair too, once it needs them; the uninstaller waits by deleting the program
; file until that works):
;   Push <tray window>; Call [un.]OpenManagerProcess; Pop <process handle or 0>
;     taken before the window is asked to close (afterwards there may be no
;     window left to name the process by); SYNCHRONIZE is all it asks for.
;   Push <process handle>; Call [un.]WaitForManagerProcess; Pop <1 or 0>
;     1 once the process has ended (or for a handle of 0: nothing to wait
;     for), 0 when it still runs after PROCESS_EXIT_MS; closes the handle.
!macro MANAGER_PROCESS_FUNCTIONS UN
Function ${UN}OpenManagerProcess
  Exch $R0
  Push $R1
  StrCpy $R1 0
  System::Call 'user32::GetWindowThreadProcessId(p R0, *i 0 R1) i .s'
  Pop $R0
  ${If} $R1 == 0
    StrCpy $R0 0
  ${Else}
    ; SYNCHRONIZE (0x00100000): enough to wait on it.
    System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i R1) p .R0'
  ${EndIf}
  Pop $R1
  Exch $R0
FunctionEnd

Function ${UN}WaitForManagerProcess
  Exch $R0
  Push $R1
  ${If} $R0 == 0
    StrCpy $R0 1
  ${Else}
    System::Call 'kernel32::WaitForSingleObject(p R0, i ${PROCESS_EXIT_MS}) i .R1'
    System::Call 'kernel32::CloseHandle(p R0)'
    ; WAIT_OBJECT_0: the process has ended.
    ${If} $R1 == 0
      StrCpy $R0 1
    ${Else}
      StrCpy $R0 0
    ${EndIf}
  ${EndIf}
  Pop $R1
  Exch $R0
FunctionEnd
!macroend
!insertmacro MANAGER_PROCESS_FUNCTIONS ""
!insertmacro MANAGER_PROCESS_FUNCTIONS "un."


; Asks a running Vantakey to stop (see STOP_NAME) and waits until its manager
; and both hook hosts have ended: they hold the program files and the
; libraries. A manager that does not go (its first-run wizard is still open,
; say) leaves the user to exit it; in silent mode nobody can answer, so the
; default is to give up.
!macro StopVantakey UN
Function ${UN}StopVantakey
  ; The manager's process, named by its tray window while that is there.
  StrCpy $6 0
  FindWindow $0 "${MANAGER_CLASS}" "${MANAGER_TITLE}"
  ${If} $0 != 0
    Push $0
    Call ${UN}OpenManagerProcess
    Pop $6
  ${EndIf}
  System::Call 'kernel32::CreateFileMappingW(p -1, p 0, i 2, i 0, i 1, w "${STOP_NAME}") p .r5'
  StrCpy $1 0
  ${Do}
    !insertmacro VantakeyRunning
    ${If} $0 == 0
      ${Break}
    ${EndIf}
    ${If} $1 < ${EXIT_POLLS}
      IntOp $1 $1 + 1
      Sleep 250
    ${Else}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${RUNNING_TEXT}" /SD IDCANCEL IDRETRY retry
      System::Call 'kernel32::CloseHandle(p r5)'
      Abort
      retry:
      StrCpy $1 0
    ${EndIf}
  ${Loop}
  ; Its instance mutex goes a moment before its process: the files are free
  ; only once the process is. The hosts end right after letting their
  ; mutexes go.
  Push $6
  Call ${UN}WaitForManagerProcess
  Pop $0
  Sleep 250
  System::Call 'kernel32::CloseHandle(p r5)'
FunctionEnd
!macroend
!insertmacro StopVantakey ""
!insertmacro StopVantakey "un."

; Starting the manager with the user's ordinary rights from an elevated
; installer, with what Debian's nsis has (no UAC or ShellExecAsUser plugin):
; explorer.exe given a program's path hands it to the desktop shell that is
; already running, and that shell runs with the logged-on user's own
; (filtered) token, so the program starts non-elevated. Other ways were
; weighed: a scheduled task for the interactive user needs schtasks and a
; task left to clean up; the shell's IShellDispatch2 through the System
; plugin is far more code for the same result. Limits: when the installer
; was elevated with another account's credentials (a standard user asked an
; administrator), the manager starts for the desktop's user, who is the one
; it protects; without a running explorer shell nothing starts, and the user
; starts Vantakey from the Start menu instead.
; The guard service runs the hook hosts of every session and restarts them.
; It is removed right after StopVantakey: the stop has ended its hosts, and
; a host ended by the clean stop is not started again by the service. A
; stop that gave up (a manager that cannot be asked) leaves the service as
; it was. Stopping the service ends any host it still runs.
!macro RemoveGuard UN
Function ${UN}RemoveGuard
  IfFileExists "$INSTDIR\${GUARD_EXE}" 0 done
    DetailPrint "Stopping and removing the Vantakey Guard service."
    ExecWait '"$INSTDIR\${GUARD_EXE}" remove' $0
    ${If} $0 != 0
      DetailPrint "Removing the Vantakey Guard service failed (code $0)."
    ${EndIf}
  done:
FunctionEnd
!macroend
!insertmacro RemoveGuard ""
!insertmacro RemoveGuard "un."

Function StartManagerAsUser
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\${MANAGER_EXE}"'
FunctionEnd

; The database folder "<ProgramData>\Vantakey" (vk2.dat lives there): every
; user may create and replace its files, so a manager started without
; elevation can save, whoever saved before. The same list the manager gives
; the folder when it has to make it itself (common/access_lists.h), and the
; Administrators group as its owner. An existing folder may have been made by
; anybody: a standard user who made it before the installation owns it and
; could shut everyone else out, so vkguard.exe looks at its owner and list
; and sets both again when they are not as they should be.
!define DATA_FOLDER_SDDL "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;BU)"

Function MakeDataFolder
  ; SetShellVarContext all: $APPDATA is the all-users ProgramData folder.
  IfFileExists "$APPDATA\${PRODUCT}\*.*" 0 make
    ExecWait '"$INSTDIR\${GUARD_EXE}" folder' $0
    ${If} $0 == 0
      DetailPrint "The database folder $APPDATA\${PRODUCT} has the right owner and rights."
    ${ElseIf} $0 == 8
      DetailPrint "The database folder $APPDATA\${PRODUCT} had another owner or other rights; they have been put right."
    ${ElseIf} $0 == 10
      DetailPrint "The owner and rights of the database folder $APPDATA\${PRODUCT} could not be put right."
      MessageBox MB_OK|MB_ICONEXCLAMATION "The owner and rights of the folder $APPDATA\${PRODUCT}, where Vantakey keeps its locks, are not as they should be and could not be put right. Whoever controls the folder can shut other users out of their locks." /SD IDOK
    ${Else}
      DetailPrint "The owner and rights of the database folder $APPDATA\${PRODUCT} could not be read (code $0)."
    ${EndIf}
    Return
  make:
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "${DATA_FOLDER_SDDL}", i 1, *p .r1, p 0) i .r0'
  ${If} $0 == 0
    DetailPrint "Could not build the database folder's rights; the manager makes the folder at its first save."
    Return
  ${EndIf}
  ; SECURITY_ATTRIBUTES on x64: nLength, padding, lpSecurityDescriptor, bInheritHandle, padding.
  System::Call '*(i 24, i 0, p r1, i 0, i 0) p .r2'
  System::Call 'kernel32::CreateDirectoryW(w "$APPDATA\${PRODUCT}", p r2) i .r0 ?e'
  Pop $3
  System::Free $2
  System::Call 'kernel32::LocalFree(p r1)'
  ${If} $0 == 0
    DetailPrint "Could not make $APPDATA\${PRODUCT} (error $3); the manager makes it at its first save."
  ${Else}
    DetailPrint "Made the database folder $APPDATA\${PRODUCT}."
  ${EndIf}
FunctionEnd

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "Vantakey needs a 64-bit version of Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Vantakey (required)" SecMain
  SectionIn RO
  ; Files in use by a running manager or hook host cannot be replaced.
  Call StopVantakey

  SetOutPath "$INSTDIR"
  File "${STAGE}\vkmanager.exe"
  File "${STAGE}\vkgate.dll"
  File "${STAGE}\vkhook64.exe"
  File "${STAGE}\vkhook32.exe"
  File "${STAGE}\vkgate32.dll"
  File "${STAGE}\${GUARD_EXE}"
  File "${STAGE}\README.md"
  File "${STAGE}\LICENSE"
  SetOutPath "$INSTDIR\help"
  File /r "${STAGE}\help\*.*"
  SetOutPath "$INSTDIR\docs\screenshots"
  File "${STAGE}\docs\screenshots\*.png"
  SetOutPath "$INSTDIR"

  Call MakeDataFolder

  ; LocalSystem, automatic start, restarted on failure; only administrators
  ; may stop it. It starts the hosts in every session with a user.
  DetailPrint "Installing and starting the Vantakey Guard service."
  ExecWait '"$INSTDIR\${GUARD_EXE}" install' $0
  ${If} $0 != 0
    DetailPrint "The Vantakey Guard service could not be installed (code $0)."
    MessageBox MB_OK|MB_ICONEXCLAMATION "The Vantakey Guard service could not be installed (code $0). Vantakey still protects windows while its manager runs, but a user can end it." /SD IDOK
  ${EndIf}

  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${MANAGER_EXE}" "" "$INSTDIR\${MANAGER_EXE}" 0

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Vantakey developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${MANAGER_EXE}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The same value the manager's Options dialog writes: the bare full path.
Section /o "Start Vantakey when Windows starts" SecStartup
  WriteRegStr HKLM "${RUN_KEY}" "${RUN_VALUE}" "$INSTDIR\${MANAGER_EXE}"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecMain} "The manager, the hook libraries (64-bit and 32-bit) and the help pages."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecStartup} "Starts the Vantakey manager for every user when Windows starts."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Uninstall"
  Call un.StopVantakey
  Call un.RemoveGuard

  ; Only what was installed: the database folder $APPDATA\${PRODUCT} with
  ; vk2.dat holds the users' locks and system password and stays. The hosts
  ; removed their hooks; a library still loaded in a program that ran
  ; meanwhile is removed at the next restart.
  Delete "$INSTDIR\${MANAGER_EXE}"
  Delete "$INSTDIR\vkhook64.exe"
  Delete "$INSTDIR\vkhook32.exe"
  Delete "$INSTDIR\${GUARD_EXE}"
  Delete /REBOOTOK "$INSTDIR\vkgate.dll"
  Delete /REBOOTOK "$INSTDIR\vkgate32.dll"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\LICENSE"
  RMDir /r "$INSTDIR\help"
  RMDir /r "$INSTDIR\docs"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir /REBOOTOK "$INSTDIR"

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegValue HKLM "${RUN_KEY}" "${RUN_VALUE}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
