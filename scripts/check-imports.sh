#!/usr/bin/env bash
# Fails when a Windows executable imports, at load time, a DLL that is not on the system's KnownDLLs list.
# The loader looks for any other DLL in the executable's own folder first, and a downloaded installer
# runs from the download folder: such libraries must be delay-loaded (cmake/DelayLoad.cmake).
#   scripts/check-imports.sh EXE
set -euo pipefail
exe="$1"
case "$(file -b "$exe")" in
  *80386*) objdump=i686-w64-mingw32-objdump ;;
  *) objdump=x86_64-w64-mingw32-objdump ;;
esac
# KnownDLLs of Windows 7 and later that a program may name, and ntdll, which the system maps into every
# process from System32 before any other DLL is looked for.
known="advapi32 comdlg32 gdi32 imagehlp imm32 kernel32 msvcrt normaliz nsi ntdll ole32 oleaut32 psapi rpcrt4
sechost setupapi shell32 shlwapi user32 wldap32 ws2_32"
status=0
imports=$("$objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$imports" ] || { echo "no import table found in $exe"; exit 1; }
for dll in $imports; do
  name="${dll%.dll}"
  if ! grep -qw "$name" <<<"$known"; then
    echo "load-time import of a DLL outside KnownDLLs: $dll ($exe)"
    status=1
  fi
done
[ $status = 0 ] && echo "imports: $(echo $imports | tr '\n' ' ')"
exit $status
