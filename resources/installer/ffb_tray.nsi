; The Windows installer: for the current user only, with no administrator rights, into a folder
; the player can write to, since the program keeps its settings beside itself.
;   makensis -DVERSION=x.y.z -DSTAGE=<the package's files> -DLANGUAGES=<PortugueseBR.nlf/.nsh>
;            -DOUTFILE=<setup.exe> ffb_tray.nsi
; Command line of the installer: /S silent, /D=<folder> another folder (last, unquoted),
; /INICIAR_COM_O_SISTEMA starts the program at log-in (in a silent install too). A silent
; install or uninstall over a running copy asks nothing: it ends with status 2, changing nothing.
; Command line of desinstalar.exe: /S silent (keeps the settings and recordings),
; /REMOVER_CONFIGURACOES removes them as well, without asking.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

!define PRODUCT "Ostravik Velantor"
!define PUBLISHER "Velantor"
!define EXE "ffb_tray.exe"
!define UNINSTALLER "desinstalar.exe"
; What the program itself takes and writes (app/single_instance.hpp, app/autostart_win32.cpp).
!define MUTEX "OstravikVelantor_SingleInstanceMutex"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "OstravikVelantor"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ffb_tray"

; Brazilian Portuguese without accents, as the program's own texts.
!define RUNNING_TEXT "O ${PRODUCT} esta aberto.$\r$\n$\r$\nFeche o programa (Sair, no menu do icone perto do relogio) e tente de novo."
!define KEEP_TEXT "Manter as configuracoes e as gravacoes (config.json, ffb_tray.log e a pasta gravacoes) em $INSTDIR?$\r$\n$\r$\nSim: ficam para uma nova instalacao.$\r$\nNao: sao apagadas."

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\ffb_tray"
; An upgrade goes where the earlier version is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGEEX "${LANGUAGES}" "PortugueseBR"

; The Run value as the program writes it for a copy in this folder: the quoted full path. A
; value that names another copy is not ours to remove.
!macro REMOVE_OUR_RUN_VALUE
    ReadRegStr $0 HKCU "${RUN_KEY}" "${RUN_VALUE}"
    ${If} $0 S== '"$INSTDIR\${EXE}"'
        DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
    ${EndIf}
!macroend

; A running program holds its single-instance mutex. Its files are not replaced or removed
; under it, nor the settings it writes at every change: the player is asked to close it.
!macro REFUSE_WHILE_RUNNING un
Function ${un}RefuseWhileRunning
    check:
        ; SYNCHRONIZE is the least access that opens it.
        System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${MUTEX}") p.r0'
        ${If} $0 P= 0
            Return
        ${EndIf}
        System::Call 'kernel32::CloseHandle(p r0)'
        ${If} ${Silent}
            SetErrorLevel 2
            Quit
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${RUNNING_TEXT}" IDRETRY check
        SetErrorLevel 1
        Quit
FunctionEnd
!macroend
!insertmacro REFUSE_WHILE_RUNNING ""
!insertmacro REFUSE_WHILE_RUNNING "un."

Section "!${PRODUCT}" SECTION_PROGRAM
    SectionIn RO
    SetOutPath "$INSTDIR"
    ; Only the program's own files: config.json, config.json.ilegivel*, ffb_tray.log* and
    ; gravacoes beside them are the player's, and an upgrade leaves them as they are.
    File "${STAGE}/${EXE}"
    File "${STAGE}/ffb_telemetry_send.exe"
    File "${STAGE}/dashboard.html"
    File "${STAGE}/LEIAME.txt"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"
    CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\${EXE}"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ; In KiB, the program's files alone: the player's recordings are not the program's size.
    SectionGetSize ${SECTION_PROGRAM} $0
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

    ; Written again by the next section when chosen, so that an upgrade without it turns it off.
    !insertmacro REMOVE_OUR_RUN_VALUE
SectionEnd

; The same value as the page's switch "Iniciar com o sistema", which then shows it on.
Section /o "Iniciar com o sistema" SECTION_AUTOSTART
    WriteRegStr HKCU "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\${EXE}"'
SectionEnd

Function .onInit
    Call RefuseWhileRunning
    ; Chosen when asked on the command line, and on an upgrade while it is on for this copy.
    ReadRegStr $0 HKCU "${RUN_KEY}" "${RUN_VALUE}"
    ${GetParameters} $1
    ClearErrors
    ${GetOptions} $1 "/INICIAR_COM_O_SISTEMA" $2
    ${IfNot} ${Errors}
    ${OrIf} $0 S== '"$INSTDIR\${EXE}"'
        !insertmacro SelectSection ${SECTION_AUTOSTART}
    ${EndIf}
FunctionEnd

Function un.onInit
    Call un.RefuseWhileRunning
FunctionEnd

Section "Uninstall"
    ${GetParameters} $1
    ClearErrors
    ${GetOptions} $1 "/REMOVER_CONFIGURACOES" $2
    ${If} ${Errors}
        ; Kept unless the player says otherwise, and in a silent uninstall.
        MessageBox MB_YESNO|MB_ICONQUESTION "${KEEP_TEXT}" /SD IDYES IDYES settings_done
    ${EndIf}
    Delete "$INSTDIR\config.json"
    Delete "$INSTDIR\config.json.ilegivel*"
    Delete "$INSTDIR\ffb_tray.log*"
    RMDir /r "$INSTDIR\gravacoes"
    settings_done:

    Delete "$INSTDIR\${EXE}"
    Delete "$INSTDIR\ffb_telemetry_send.exe"
    Delete "$INSTDIR\dashboard.html"
    Delete "$INSTDIR\LEIAME.txt"
    Delete "$INSTDIR\${UNINSTALLER}"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    !insertmacro REMOVE_OUR_RUN_VALUE
    ; Only when empty: a folder the player chose may hold other things.
    RMDir "$INSTDIR"
    ; Last, so that a program list without the entry finds the uninstall done.
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
