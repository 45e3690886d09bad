#!/usr/bin/env bash
# Makes the test archives with the real zip tool: make_archives.sh OUTPUT_DIR
# tree/ holds the files as they should come out again; *.list are the central-directory orders by unzip.
# The ZIP64, streamed and stub-led archives are read back by Python's zipfile: NAME.list holds the member
# names it reads, NAME.python/INDEX the data it reads for each, in central-directory order.
set -euo pipefail
out="$1"
rm -rf "$out" && mkdir -p "$out/tree"
cd "$out/tree"
python3 - <<'PY'
import os, random
r = random.Random(42)
os.makedirs("bin", exist_ok=True)
os.makedirs("docs/empty-folder", exist_ok=True)
os.makedirs("日本語", exist_ok=True)
open("bin/a.dll", "wb").write(bytes(r.getrandbits(8) for _ in range(200_000)))
open("docs/readme.txt", "w").write("".join(f"line {i}: the quick brown fox\n" for i in range(40_000)))
open("docs/empty.txt", "wb").close()
open("ünïcødé.txt", "w", encoding="utf-8").write("Grüße\n")
open("日本語/ファイル.txt", "w", encoding="utf-8").write("こんにちは\n")
open("Ελληνικά.txt", "w", encoding="utf-8").write("καλημέρα\n")
open("top.txt", "w").write("top\n")
PY
export LC_ALL=C.UTF-8
zip -qr -X ../deflated.zip .
zip -qr -X -0 ../stored.zip .
zip -q -X -fz ../zip64.zip top.txt
printf 'an archive comment PK\005\006 with a signature in it\n' | zip -q -X -z ../comment.zip top.txt
zip -qr -X -fz ../zip64-tree.zip .
# Written to a pipe, zip cannot seek back: sizes follow each member in a data descriptor. From stdin the
# size is not known in advance either, so the local header also carries a ZIP64 field.
zip -qr -X - . | cat > ../streamed.zip
python3 -c 'import sys; sys.stdout.write("".join(f"streamed line {i}\n" for i in range(20000)))' | zip -q -X - - | cat > ../stdin.zip
python3 - <<'WRITE'
import os, zipfile
with zipfile.ZipFile("../python64.zip", "w", zipfile.ZIP_DEFLATED) as z:
    for folder, dirs, files in sorted(os.walk(".")):
        dirs.sort()
        for f in sorted(files):
            path = os.path.relpath(os.path.join(folder, f), ".")
            with open(path, "rb") as src, z.open(path, "w", force_zip64=True) as dst:
                dst.write(src.read())
WRITE
# A self-extracting stub before the archive: 4 KiB of random bytes (no "PK", so nothing in it looks like a record).
python3 -c 'import random, sys; sys.stdout.buffer.write(random.Random(7).randbytes(4096).replace(b"PK", b"pk"))' > ../stub.bin
cat ../stub.bin ../deflated.zip > ../sfx.zip
cat ../stub.bin ../zip64-tree.zip > ../sfx64.zip
# "bin/" with its file, and the file alone (no folder member: -D).
zip -q -X ../folders.zip bin/ bin/a.dll
zip -q -X -D ../nofolders.zip bin/a.dll
mkdir -p "$out/many" && cd "$out/many"
for i in $(seq 1 1500); do printf 'member %d\n' "$i" > "m$((i * 7919 % 1500)).txt"; done
zip -q -X ../many.zip $(ls -U)
cd "$out"
for a in deflated stored many; do unzip -Z1 "$a.zip" > "$a.list"; done
# zip on Unix stores UTF-8 names without the UTF-8 flag; zipfile then decodes them as code page 437, where
# readers that keep valid UTF-8 (ours, unzip) see the UTF-8 name. The names are compared in that form.
python3 - zip64 zip64-tree streamed stdin python64 sfx sfx64 <<'READ'
import os, sys, zipfile
def member_name(info):
    if info.flag_bits & 0x800:
        return info.filename
    try:
        return info.filename.encode("cp437").decode("utf-8")
    except UnicodeError:
        return info.filename
for name in sys.argv[1:]:
    with zipfile.ZipFile(name + ".zip") as z:
        os.makedirs(name + ".python")
        with open(name + ".list", "w", encoding="utf-8") as listing:
            for i, info in enumerate(z.infolist()):
                listing.write(member_name(info) + "\n")
                with open(f"{name}.python/{i}", "wb") as out:
                    out.write(z.read(info))
READ
# A bomb: three members of 8 MiB of zeros each, a few KiB packed; 24 MiB declared together.
python3 - <<'BOMB'
import zipfile
with zipfile.ZipFile("bomb.zip", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for i in range(3):
        z.writestr(f"zeros/{i}.bin", bytes(8 << 20))
BOMB
