; The Windows installer: the programs in one folder, a Start-menu entry for the wizard, and
; an uninstaller that takes away all it put there. scripts/package-windows.sh makes it:
;   makensis -DVERSION=1.0.0 -DOUT_FILE=... -DFILES=files.nsh installer.nsi
; FILES lists the programs (from the script's one list) and, when the wizard was built,
; defines WIZARD to its file name.
; A 64-bit installer for 64-bit programs: it also runs where a system (or Wine) has no
; 32-bit layer.
Target amd64-unicode
SetCompressor /SOLID lzma
!include "${FILES}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\zovprog"
!define MENU_FOLDER "ZOV-100"
!define WIZARD_SHORTCUT "Program urządzenia ZOV-100.lnk"

; The pages speak the system's language where it is Polish, and English elsewhere (the
; first language loaded is the one taken when the system's matches none).
LoadLanguageFile "${NSISDIR}\Contrib\Language files\English.nlf"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\Polish.nlf"

Name "ZOV-100 ${VERSION}"
OutFile "${OUT_FILE}"
InstallDir "$PROGRAMFILES64\zovprog"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Programs"
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    !insertmacro InstallPrograms
    WriteUninstaller "$INSTDIR\uninstall.exe"
!ifdef WIZARD
    CreateDirectory "$SMPROGRAMS\${MENU_FOLDER}"
    CreateShortcut "$SMPROGRAMS\${MENU_FOLDER}\${WIZARD_SHORTCUT}" "$INSTDIR\${WIZARD}"
!endif
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "ZOV-100 Programmer"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "zovprog"
!ifdef WIZARD
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\${WIZARD}",0'
!else
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\uninstall.exe",0'
!endif
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer wrote goes; a folder that still holds a user's files stays.
Section "Uninstall"
    SetShellVarContext all
    !insertmacro DeletePrograms
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${MENU_FOLDER}\${WIZARD_SHORTCUT}"
    RMDir "$SMPROGRAMS\${MENU_FOLDER}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
